/*
 * Lets the user choose, for each source-of-variation line of the model, up to kMaxTests tests with
 * their significance level, the factor to break down and an optional complex variance, and later
 * the terms of each regression. All choices go into the one AnovaState held by the model form,
 * where slot 0 of Opcao_FV[i] counts the tests of line i. Clicking a line in TForm_Anova1 reserves
 * the next slot and opens TForm_Opcao, which may in turn open TForm_Var_Camp; a slot whose dialog
 * is not accepted is cleared and uncounted again. Opcoes_Regressao then walks every regression
 * slot and fills its model from TForm_Reg_OP_Fv.
 */
#include "anova/line_options_forms.h"

#include "anova/means_tests.h"
#include "anova/sums_of_squares.h"
#include "numerics/report_format.h"
#include "shell/command_guard.h"
#include "shell/dialog_fit.h"
#include "shell/prompts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

namespace quorel::anova {

namespace {

// Every dialog here reads and writes this one state object, so what is chosen is exactly what the
// analysis later reads.
AnovaState& runState() { return Form_modelo().state(); }

// Indexed by test code 0..kMaxTests: the radio buttons and Descricao_Teste both look captions up
// by code, so the order must follow the codes. The trailing space of the regression caption is
// dropped by trimmed() in Descricao_Teste.
const char* const kTestCaptions[kMaxTests + 1] = {
    "Nenhum teste", "Teste Tukey", "Teste SNK", "Teste de t de Bonferroni",
    "Teste t (LSD)", "Scott & Knott", "Contrastes", "Regressão ",
};

// A caption shown as written: an ampersand is a character, not the mark of a shortcut.
QString captionText(const char* text) { return QString::fromUtf8(text).replace(u'&', QStringLiteral("&&")); }

// Entry 0 is empty so that term code c (1..24) is kTermCaptions[c], the same numbering that
// Mod_Reg stores.
const char* const kTermCaptions[25] = {
    "",
    "X", "X^2", "X^3", "X^4", "X^5", "X^6", "SQRT(X)", "X^(1/3)",
    "1/X", "Log (X)", "Ln (X)", "Sen (X)", "Cos (X)", "Tg (X)", "1 / ( X + 0.5 )", "Exp ( X)",
    "Exp [ - (X^2) / 2 ]", "Log2 ( X )", "SenH ( X )", "CosH ( X )", "TangH ( X )", "Cotg ( X )",
    "Ln(X)*Tg(X)", "Exp (X) * SenH (X)",
};

// Parses a typed number ('.' as decimal mark); false when it does not convert.
bool parseEdit(const QLineEdit* edit, long double& value) {
    return parseTyped(edit->text().toStdString(), value);
}

// The parent owns the label and the layout places it.
QLabel* addLabel(QWidget* parent, QLayout* layout, const QString& text) {
    auto* l = new QLabel(text, parent);
    layout->addWidget(l);
    return l;
}

// The field names of a line in the order they first occur, each once; the names that are no field
// of the table go to unknown, each once.
QStringList lineFields(const QString& line, std::vector<std::string>& unknown) {
    // Nomes_Termo splits the line into names; the returned list is what Fator_Desdob indexes from
    // 1, so its order must stay that of first occurrence.
    const TForm_modelo& model = Form_modelo();
    QStringList fields;
    for (const std::string& text : Nomes_Termo(line.toStdString())) {
        const QString name = QString::fromStdString(text);
        if (!model.isFieldName(name)) {
            if (std::find(unknown.begin(), unknown.end(), text) == unknown.end()) unknown.push_back(text);
        } else if (!fields.contains(name)) {
            fields << name;
        }
    }
    return fields;
}

// Only interaction and nested lines are broken down, so only they take a factor to break down.
bool isBreakdownLine(const AnovaState& s, int i) {
    return s.Tipo_FV[i] == KindInteraction || s.Tipo_FV[i] == KindNested;
}

// Whether tests a and b of line i write the same section: the same test of means (or the same
// breakdown without a test) at the level the test uses, of the same factor, against the same
// error. Contrasts and regressions ask for more afterwards, so two of them may differ.
bool mesmoTeste(const AnovaState& s, int i, int a, int b) {
    // Codes above TestScottKnott (contrasts, regression) are never called the same, since each
    // asks for its own details afterwards.
    const int code = s.Opcao_FV[i][a];
    if (code != s.Opcao_FV[i][b] || code > TestScottKnott) return false;
    const bool breakdown = isBreakdownLine(s, i);
    if (code == TestNone && !breakdown) return false;   // nothing runs
    if (breakdown && s.Fator_Desdob[i][a] != s.Fator_Desdob[i][b]) return false;
    // Levels are compared after Corrige_Alpha, so two typed levels that it maps to one value count
    // as the same test.
    if (code != TestNone && Corrige_Alpha(code, s.Alpha_FV[i][a]) != Corrige_Alpha(code, s.Alpha_FV[i][b])) return false;
    const Var_Complexa &x = s.V_Complexa[i][a], &y = s.V_Complexa[i][b];
    if (x.Usa_VC != y.Usa_VC) return false;
    // The complex-variance parameters matter only when both tests use it.
    return !x.Usa_VC || (x.Coef_b == y.Coef_b && x.Div_k == y.Div_k && x.Ordem_a == y.Ordem_a && x.Ordem_b == y.Ordem_b);
}

} // namespace

// Builds the text shown in Lb_Escolhidos and in the duplicate message. A code beyond the caption
// table is shown as its number. The level is added only for Tukey through contrasts, not for
// regression. On a breakdown line, Fator_Desdob is a 1-based index into lineFields; 0 or anything
// past the list shows "?".
QString Descricao_Teste(int i, int k) {
    const AnovaState& s = runState();
    const int code = s.Opcao_FV[i][k];
    QString text = code <= kMaxTests ? QString::fromUtf8(kTestCaptions[code]).trimmed() : QString::number(code);
    if (code >= TestTukey && code <= TestContrasts) text += QStringLiteral(" (%1)").arg(localeNumber(s.Alpha_FV[i][k]));
    if (isBreakdownLine(s, i)) {
        std::vector<std::string> unknown;
        const QStringList fields = lineFields(Form_modelo().line(i), unknown);
        const int f = s.Fator_Desdob[i][k];
        const QString factor = f >= 1 && f <= fields.size() ? fields[f - 1] : QStringLiteral("?");
        text = code == TestNone ? QStringLiteral("Desdobramento de %1, sem teste").arg(factor)
                                : text + QStringLiteral(" no desdobramento de %1").arg(factor);
    }
    if (s.V_Complexa[i][k].Usa_VC) text += QStringLiteral(", com variância complexa");
    return text;
}

// Order of the checks matters: "erro=" first, so an error line holding '(' or '*' stays an error;
// '(' before '*', so "A*B(C)" is nested, not an interaction.
LineKind classifyLine(const QString& line) {
    if (line.contains(QStringLiteral("erro="))) return KindError;
    if (line.contains(u'(')) return KindNested;
    if (line.contains(u'*')) return KindInteraction;
    return KindMain;
}

// ---------------------------------------------------------------------------------------------

TForm_Anova1::TForm_Anova1(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("Form_Anova1"));
    setWindowTitle(QStringLiteral("Opções do quadro da análise de variância"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    addLabel(this, layout,
             QStringLiteral("Dê um clique na FV para escolher os testes a serem realizados (máximo de 7 por FV):"));
    LstBox_FV1 = named(new QListWidget(this), "LstBox_FV1");
    layout->addWidget(LstBox_FV1);
    Lb_Escolhidos = named(new QLabel(this), "Lb_Escolhidos");
    Lb_Escolhidos->setWordWrap(true);
    Lb_Escolhidos->setTextFormat(Qt::PlainText);
    layout->addWidget(Lb_Escolhidos);
    Bt_Ok = makeButton(this, "Bt_Ok", QStringLiteral("Ok"));
    Ajuda = makeButton(this, "Ajuda", QStringLiteral("Ajuda"));
    layout->addWidget(Bt_Ok);
    layout->addWidget(Ajuda);
    connect(Bt_Ok, &QPushButton::clicked, this, &QDialog::accept);
    onClick(Ajuda, [this] { AjudaClick(); });
    // A single click opens the options, run through runCommand.
    connect(LstBox_FV1, &QListWidget::itemClicked, this, [this] { runCommand([this] { LstBox_FV1DblClick(); }); });
}

// Line n, the last, is taken as the error and is not listed, so list row r is line r + 1.
// Resetting each count to 0 drops earlier choices: codes left in the slots are no longer counted.
void TForm_Anova1::FormActivate() {
    AnovaState& s = runState();
    const TForm_modelo& model = Form_modelo();
    const int n = std::min(s.Num_FV, kMaxLines);
    LstBox_FV1->clear();
    for (int i = 1; i <= n - 1; ++i) {
        LstBox_FV1->addItem(model.line(i));
        s.Tipo_FV[i] = classifyLine(model.line(i));
        s.Opcao_FV[i][0] = 0;
    }
    // Guarded so that an empty model writes no line.
    if (n >= 1) s.Tipo_FV[n] = KindError;
    MostraEscolhidos();
}

void TForm_Anova1::MostraEscolhidos() {
    const AnovaState& s = runState();
    QStringList lines;
    for (int i = 1; i <= std::min(s.Num_FV, kMaxLines) - 1; ++i) {
        QStringList tests;
        // The count is capped at kMaxTests so that no slot beyond the arrays is described.
        for (int k = 1; k <= std::min<int>(s.Opcao_FV[i][0], kMaxTests); ++k) tests << Descricao_Teste(i, k);
        if (!tests.isEmpty()) lines << Form_modelo().line(i) + QStringLiteral(": ") + tests.join(QStringLiteral("; "));
    }
    Lb_Escolhidos->setText(lines.isEmpty() ? QStringLiteral("Nenhum teste escolhido.")
                                           : QStringLiteral("Testes escolhidos:\n") + lines.join(u'\n'));
}

void TForm_Anova1::LstBox_FV1DblClick() {
    const int row = LstBox_FV1->currentRow();
    if (row < 0) return;
    AnovaState& s = runState();
    const int i = row + 1;
    // The slot count is checked before a new slot is reserved.
    if (s.Opcao_FV[i][0] >= kMaxTests) {
        prompts().showMessage(QStringLiteral("Limite de opções para essa FV foi ultrapassado!"));
        return;
    }
    // Error lines other than the last are still listed, so they are refused here.
    if (Form_modelo().line(i).contains(QStringLiteral("erro="))) {
        prompts().showMessage(QStringLiteral("Essa fonte de variação é erro e não se pode fazer teste!"));
        return;
    }
    // The slot is reserved before TForm_Opcao runs, because that dialog writes into Opcao_FV[i][k]
    // through Linha and Teste.
    const int k = ++s.Opcao_FV[i][0];
    TForm_Opcao& opcao = Form_Opcao();
    opcao.Linha = i;
    opcao.Teste = k;
    if (opcao.exec() != QDialog::Accepted) {
        // Closed through its frame, or a test already chosen: the test is withdrawn, so that no
        // code of an earlier analysis stays in a counted slot.
        s.Opcao_FV[i][k] = TestNone;
        s.Fator_Desdob[i][k] = 0;
        s.Alpha_FV[i][k] = 0;
        s.V_Complexa[i][k] = Var_Complexa{};
        --s.Opcao_FV[i][0];
    }
    MostraEscolhidos();
}

void TForm_Anova1::AjudaClick() { openManual(); }

// ---------------------------------------------------------------------------------------------

TForm_Opcao::TForm_Opcao(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("Form_Opcao"));
    setWindowTitle(QStringLiteral("Escolha a opção da fonte de variação selecionada"));
    auto* layout = new QVBoxLayout(this);
    Lb_FV = named(new QLabel(this), "Lb_FV");
    layout->addWidget(Lb_FV);
    auto* group = new QGroupBox(QStringLiteral("Teste escolhido"), this);
    auto* groupLayout = new QVBoxLayout(group);
    for (int code = 0; code <= kMaxTests; ++code) {
        // The button of code c is RB_op[c]; captionText keeps the ampersand of "Scott & Knott"
        // visible.
        RB_op[code] = new QRadioButton(captionText(kTestCaptions[code]), group);
        RB_op[code]->setObjectName(QStringLiteral("RB_op%1").arg(code));
        groupLayout->addWidget(RB_op[code]);
    }
    // Defaults to no test.
    RB_op[0]->setChecked(true);
    groupLayout->setSpacing(2);
    layout->addWidget(group);
    auto* alpha = new QHBoxLayout;
    alpha->addWidget(new QLabel(QStringLiteral("Nível de significância:"), this));
    Edit_alpha = named(new QLineEdit(QStringLiteral("0.05"), this), "Edit_alpha");
    alpha->addWidget(Edit_alpha);
    layout->addLayout(alpha);
    Lb_mensagem = named(new QLabel(QStringLiteral("Escolha a variável a ser desdobrada: "), this), "Lb_mensagem");
    layout->addWidget(Lb_mensagem);
    LB_var = named(new QListWidget(this), "LB_var");
    layout->addWidget(LB_var);
    Bt_Fim = makeButton(this, "Bt_Fim", QStringLiteral("Ok"));
    layout->addWidget(Bt_Fim, 0, Qt::AlignRight);
    // Room left over, when the user makes the window taller, goes below the controls.
    layout->addStretch();
    widenEdits(this);
    onClick(Bt_Fim, [this] { Bt_FimClick(); });
}

void TForm_Opcao::showEvent(QShowEvent* event) {
    ActivatedDialog::showEvent(event);
    // Only a show asked for by the program refits the window, not one the window system triggers.
    if (!event->spontaneous()) fitToContents(this);
}

// Returns the code of the first checked button; TestNone when none is checked.
int TForm_Opcao::checkedCode() const {
    for (int code = 0; code <= kMaxTests; ++code)
        if (RB_op[code]->isChecked()) return code;
    return TestNone;
}

void TForm_Opcao::Fatores_Linha(int i) {
    LB_var->clear();
    // A main-effect line has nothing to break down, so its list stays empty.
    if (runState().Tipo_FV[i] == KindMain) return;
    std::vector<std::string> erradas;
    LB_var->addItems(lineFields(Form_modelo().line(i), erradas));
    if (erradas.empty()) return;
    // Unknown names make the whole analysis stop, not just this test.
    runState().Abandona = true;
    // The analysis stops when the options are closed; say why now.
    prompts().showMessage(QString::fromStdString(Mensagem_Nomes_Errados(erradas)));
}

// Linha and Teste must be set before exec. Complex variance is offered only on breakdown lines and
// only when the table has at least two errors, as it combines two error mean squares.
void TForm_Opcao::FormActivate() {
    AnovaState& s = runState();
    const int i = Linha, k = Teste;
    Lb_FV->setText(QStringLiteral("FV: ") + Form_modelo().line(i));
    const int kind = s.Tipo_FV[i];
    const bool breakdown = kind == KindInteraction || kind == KindNested;
    Lb_mensagem->setVisible(breakdown);
    LB_var->setVisible(breakdown);
    if (!breakdown) {
        s.V_Complexa[i][k].Usa_VC = false;
        return;
    }
    Fatores_Linha(i);
    if (s.Num_Erros < 2) {
        s.V_Complexa[i][k].Usa_VC = false;
        return;
    }
    if (prompts().messageDlg(QStringLiteral("Voce vai usar variância complexa?"), MsgType::Confirmation,
                             {Answer::Yes, Answer::No}) != Answer::Yes) {
        s.V_Complexa[i][k].Usa_VC = false;
        return;
    }
    s.V_Complexa[i][k].Usa_VC = true;
    TForm_Var_Camp& camp = Form_Var_Camp();
    camp.Linha = i;
    camp.Teste = k;
    // Closed through its frame: no complex variance, rather than the values of an earlier use.
    if (camp.exec() != QDialog::Accepted) s.V_Complexa[i][k] = Var_Complexa{};
}

void TForm_Opcao::Bt_FimClick() {
    AnovaState& s = runState();
    const int i = Linha, k = Teste;
    // Without a valid slot nothing is stored; accepting lets the caller go on.
    if (i < 1 || i > kMaxLines || k < 1 || k > kMaxTests) {   // no test slot counted
        accept();
        return;
    }
    long double alpha = 0;
    const bool parsed = parseEdit(Edit_alpha, alpha);
    // s.Alpha keeps the last level typed, besides the slot's own copy.
    s.Alpha = parsed ? alpha : 0.05L;
    s.Alpha_FV[i][k] = s.Alpha;
    if (!parsed) {
        // The level is corrected as the user is told, and the box shows what is used.
        prompts().showMessage(QStringLiteral("Nível de significância errado: \"%1\" não é um número.\nCorrigido para %2.")
                                  .arg(Edit_alpha->text().trimmed(), localeNumber(s.Alpha)));
        Edit_alpha->setText(localeNumber(s.Alpha));
    }
    const int code = checkedCode();
    const int kind = s.Tipo_FV[i];
    if (kind == KindInteraction || kind == KindNested) {
        const QListWidgetItem* item = LB_var->currentItem();
        // A breakdown needs a selected factor; the dialog stays open until one is chosen.
        if (!item || !item->isSelected()) {
            prompts().showMessage(QStringLiteral("Você não escolheu nenhuma variável na listagem apresentada!\n"
                                                 "Escolha uma para ser dedobrada em relação a todos os níveis das demais"));
            return;
        }
        // Stored 1-based: row 0 of LB_var becomes factor 1.
        s.Fator_Desdob[i][k] = static_cast<std::uint8_t>(LB_var->currentRow() + 1);
    }
    // The code and factor are stored before the duplicate check, because mesmoTeste reads them
    // from the state.
    s.Opcao_FV[i][k] = static_cast<std::uint8_t>(code);
    // The same section twice is never asked for: the repeated test is not added.
    for (int j = 1; j < k; ++j)
        if (mesmoTeste(s, i, j, k)) {
            const QString novo = Descricao_Teste(i, k), antigo = Descricao_Teste(i, j);
            prompts().showMessage(
                novo == antigo
                    ? QStringLiteral("O teste \"%1\" já foi escolhido para essa FV e não foi acrescentado de novo.").arg(novo)
                    : QStringLiteral("O teste \"%1\" repetiria o teste \"%2\", já escolhido para essa FV, e não foi "
                                     "acrescentado.")
                          .arg(novo, antigo));
            // Rejecting makes TForm_Anova1 clear slot k and take back the count.
            reject();
            return;
        }
    accept();
}

// ---------------------------------------------------------------------------------------------

TForm_Var_Camp::TForm_Var_Camp(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("Form_Var_Camp"));
    setWindowTitle(QStringLiteral("Variâncias complexas"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Digite os valores correspondentes da variância complexa"), this), 0, 0, 1, 2);
    // VC = [QMEa + b*QMEb] / k; QMEa and QMEb are given by their order among the error lines of
    // the table.
    layout->addWidget(new QLabel(QStringLiteral("VC = [QMEa + b*QMEb] / k"), this), 1, 0, 1, 2);
    Ed_b = named(new QLineEdit(this), "Ed_b");
    Ed_k = named(new QLineEdit(this), "Ed_k");
    Ed_qma = named(new QLineEdit(this), "Ed_qma");
    Ed_qmb = named(new QLineEdit(this), "Ed_qmb");
    layout->addWidget(new QLabel(QStringLiteral("b"), this), 2, 0);
    layout->addWidget(Ed_b, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("k"), this), 3, 0);
    layout->addWidget(Ed_k, 3, 1);
    layout->addWidget(new QLabel(QStringLiteral("Digite a ordem do QMEa na ANAVA"), this), 4, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("QMEa"), this), 5, 0);
    layout->addWidget(Ed_qma, 5, 1);
    layout->addWidget(new QLabel(QStringLiteral("Digite a ordem do QMEb na ANAVA"), this), 6, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("QMEb"), this), 7, 0);
    layout->addWidget(Ed_qmb, 7, 1);
    Lb_numerros = named(new QLabel(this), "Lb_numerros");
    layout->addWidget(Lb_numerros, 8, 0, 1, 2);
    Bt_ok = makeButton(this, "Bt_ok", QStringLiteral("Ok"));
    layout->addWidget(Bt_ok, 9, 0, 1, 2);
    onClick(Bt_ok, [this] { Bt_okClick(); });
}

void TForm_Var_Camp::FormActivate() {
    // Shows the number of errors so that the orders typed can be checked against it.
    Lb_numerros->setText(QStringLiteral("Número de erros da TABELA de ANAVA é: ") + QString::number(runState().Num_Erros));
}

void TForm_Var_Camp::Bt_okClick() {
    AnovaState& s = runState();
    // Writes into the slot that TForm_Opcao set through Linha and Teste.
    Var_Complexa& vc = s.V_Complexa[Linha][Teste];
    bool faulty = false;
    const std::pair<QLineEdit*, long double*> inputs[] = {
        {Ed_b, &vc.Coef_b}, {Ed_k, &vc.Div_k}, {Ed_qma, &vc.Ordem_a}, {Ed_qmb, &vc.Ordem_b}};
    for (const auto& [edit, target] : inputs) {
        long double v = 0;
        // Each value that parses is rounded half to even and stored at once; a field that fails
        // leaves its old value and marks the input faulty.
        if (parseEdit(edit, v))
            *target = roundHalfEven(v);
        else
            faulty = true;
    }
    // Both orders must be within the table's error count and must differ; with faulty input the
    // dialog stays open.
    if (vc.Ordem_a > s.Num_Erros || vc.Ordem_b > s.Num_Erros || vc.Ordem_b == vc.Ordem_a) faulty = true;
    if (faulty) {
        prompts().showMessage(QStringLiteral("Favor alterar valores pois esses possuem erros"));
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------

TForm_Reg_OP_Fv::TForm_Reg_OP_Fv(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("Form_Reg_OP_Fv"));
    setWindowTitle(QStringLiteral("Modelos de Regressão"));
    auto* layout = new QVBoxLayout(this);
    Lb1 = named(new QLabel(QStringLiteral("Nome da FV"), this), "Lb1");
    Lb2 = named(new QLabel(QStringLiteral("Número da opção"), this), "Lb2");
    layout->addWidget(Lb1);
    layout->addWidget(Lb2);
    auto* group = new QGroupBox(QStringLiteral("Monte seu modelo"), this);
    auto* grid = new QGridLayout(group);
    for (int code = 1; code <= 24; ++code) {
        cb[code] = new QCheckBox(captionText(kTermCaptions[code]), group);
        cb[code]->setObjectName(QStringLiteral("cb%1").arg(code));
        // Eight rows by three columns, code c at row (c - 1) % 8 and column (c - 1) / 8; e.g. code
        // 9 ("1/X") is row 0, column 1.
        grid->addWidget(cb[code], (code - 1) % 8, (code - 1) / 8);
    }
    layout->addWidget(group);
    Bt_ok = makeButton(this, "Bt_ok", QStringLiteral("Ok"));
    layout->addWidget(Bt_ok);
    onClick(Bt_ok, [this] { Bt_okClick(); });
}

void TForm_Reg_OP_Fv::FormActivate() {
    // Every box is cleared on each activation, so no model carries over from an earlier test.
    for (int code = 1; code <= 24; ++code) cb[code]->setChecked(false);
}

void TForm_Reg_OP_Fv::Bt_okClick() {
    Num_Termos = 0;
    for (int code = 1; code <= 24; ++code)
        if (cb[code]->isChecked()) ++Num_Termos;
    // Between 1 and 10 terms are accepted, the limit that Regressao's modelo holds.
    if (Num_Termos >= 1 && Num_Termos <= 10)
        accept();
    else
        prompts().showMessage(QStringLiteral("Modelo com mais de 10 parâmetros, ou sem parâmetro!"));
}

// Asks for a model for every regression slot of every non-error line, in line then slot order.
void Opcoes_Regressao() {
    AnovaState& s = runState();
    TForm_Reg_OP_Fv& form = Form_Reg_OP_Fv();
    const int n = std::min(s.Num_FV, kMaxLines);
    for (int i = 1; i <= n - 1; ++i) {
        if (s.Tipo_FV[i] == KindError) continue;
        form.Lb1->setText(Form_modelo().line(i));
        for (int k = 1; k <= s.Opcao_FV[i][0]; ++k) {
            if (s.Opcao_FV[i][k] != TestRegression) continue;
            form.Lb2->setText(QString::number(k));
            modelo& m = s.Mod_Reg[i][k];
            // A regression without a model is turned into no test.
            if (form.exec() != QDialog::Accepted) {
                // Closed through its frame: no model, and the test no longer asks for one.
                m = modelo{};
                s.Opcao_FV[i][k] = TestNone;
                continue;
            }
            // m[0] is the term count and m[1..] the codes in increasing code order, which is the
            // order they enter the fit: with "X^2" and "X" checked, m = {2, 1, 2}, so X enters
            // first.
            m[0] = static_cast<std::uint8_t>(form.termCount());
            int slot = 1;
            for (int code = 1; code <= 24; ++code)
                if (form.cb[code]->isChecked()) m[slot++] = static_cast<std::uint8_t>(code);
        }
    }
}

TForm_Anova1& Form_Anova1() {
    // Each form is created on first use with no parent and then reused, so later calls keep its
    // widgets and fields.
    static TForm_Anova1* form = new TForm_Anova1;
    return *form;
}

TForm_Opcao& Form_Opcao() {
    static TForm_Opcao* form = new TForm_Opcao;
    return *form;
}

TForm_Var_Camp& Form_Var_Camp() {
    static TForm_Var_Camp* form = new TForm_Var_Camp;
    return *form;
}

TForm_Reg_OP_Fv& Form_Reg_OP_Fv() {
    static TForm_Reg_OP_Fv* form = new TForm_Reg_OP_Fv;
    return *form;
}

} // namespace quorel::anova
