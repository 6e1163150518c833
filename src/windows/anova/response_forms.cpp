/*
 * Three dialogs that fill the analysis state held by the model form. Form_VarToAnal picks the
 * responses, keeping Num_Var and responses in step with its chosen list. Form_Sel_Transf lists
 * those responses, and each click opens Form_Op_VA to add one transformation code for that
 * response to Transf_Var. Row v of Transf_Var is 1-based; its element 0 counts the used slots and
 * slots 1 onwards hold the codes. A slot is reserved before Form_Op_VA opens, and it is then
 * filled or released there or after the dialog closes.
 */
#include "windows/anova/response_forms.h"

#include "data/data_table.h"
#include "data/table1.h"
#include "engines/anova/sums_of_squares.h"
#include "services/command_guard.h"
#include "services/prompts.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

namespace quorel::anova {

namespace {

// All three dialogs read and write the state of the model form.
AnovaState& runState() { return Form_modelo().state(); }

// Puts a caption label above the new list.
QListWidget* addList(QWidget* parent, QBoxLayout* layout, const QString& caption, const char* name) {
    layout->addWidget(new QLabel(caption, parent));
    auto* list = named(new QListWidget(parent), name);
    layout->addWidget(list);
    return list;
}

// Whether name is a factor of some model line, the closing line included.
bool isFactorName(const QString& name) {
    // Each model line is split into factor names by Nomes_Termo, and the name must match one
    // exactly, case included.
    const std::string text = name.toStdString();
    for (const std::string& line : runState().lines) {
        const std::vector<std::string> factors = Nomes_Termo(line);
        if (std::find(factors.begin(), factors.end(), text) != factors.end()) return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TForm_VarToAnal::TForm_VarToAnal(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("Form_VarToAnal"));
    setWindowTitle(QStringLiteral("Variáveis a serem analisadas"));
    auto* lists = new QHBoxLayout;
    auto* chosen = new QVBoxLayout;
    LB_VToA = addList(this, chosen, QStringLiteral("Variáveis escolhidas para analisar:"), "LB_VToA");
    auto* fields = new QVBoxLayout;
    Lb_Var_Arq = addList(this, fields, QStringLiteral("Variáveis do arquivo:"), "Lb_Var_Arq");
    lists->addLayout(chosen);
    lists->addLayout(fields);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    Lb_numVar = named(new QLabel(this), "Lb_numVar");
    layout->addWidget(Lb_numVar);
    auto* buttons = new QHBoxLayout;
    Bt_fim = makeButton(this, "Bt_fim", QStringLiteral("Finalizar"));
    Bt_Remove = makeButton(this, "Bt_Remove", QStringLiteral("Remover"));
    buttons->addWidget(Bt_fim);
    buttons->addWidget(Bt_Remove);
    layout->addLayout(buttons);
    onClick(Bt_fim, [this] { Bt_fimClick(); });
    onClick(Bt_Remove, [this] { Bt_RemoveClick(); });
    // Item clicks go through runCommand, as the frame close does.
    connect(Lb_Var_Arq, &QListWidget::itemClicked, this, [this] { runCommand([this] { Lb_Var_ArqClick(); }); });
}

void TForm_VarToAnal::showCount() {
    // Shows Num_Var rather than the list size; adding and removing keep the two equal.
    Lb_numVar->setText(QStringLiteral("N. variáveis: ") + QString::number(runState().Num_Var));
}

// Rebuilt in list order after every change, so responses[r-1] is the r-th chosen response in the
// later dialogs.
void TForm_VarToAnal::syncResponses() {
    auto& responses = runState().responses;
    responses.clear();
    for (int r = 0; r < LB_VToA->count(); ++r) responses.push_back(LB_VToA->item(r)->text().toStdString());
}

void TForm_VarToAnal::FormActivate() {
    LB_VToA->clear();
    Lb_Var_Arq->clear();
    const DataTable& t = table1();
    for (int f = 0; f < t.fieldCount(); ++f) Lb_Var_Arq->addItem(t.field(f).name);
    // Each activation starts over with an empty choice and a zero count.
    runState().Num_Var = 0;
    syncResponses();
    showCount();
    Finalizou = false;
    LB_VToA->setFocus();
}

void TForm_VarToAnal::Lb_Var_ArqClick() {
    const QListWidgetItem* item = Lb_Var_Arq->currentItem();
    if (!item) return;
    const QString name = item->text();
    // fieldIndex gives a negative index for an unknown name, and the type check is then skipped.
    const int field = table1().fieldIndex(name);
    AnovaState& s = runState();
    // The checks run in order (model factor, already chosen, text field, limit) and only the first
    // one met is reported.
    if (isFactorName(name)) {
        prompts().showMessage(QStringLiteral("Esta variável já foi usada como fonte de variação"));
    } else if (!LB_VToA->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
        prompts().showMessage(QStringLiteral("Esta variável já foi selecionada"));
    } else if (field >= 0 && table1().field(field).kind == KindText) {
        prompts().showMessage(QStringLiteral("Esta variável não é numérica, e \nnão pode ser analisada!"));
    } else if (s.Num_Var >= kMaxLines) {
        prompts().showMessage(QStringLiteral("Limite de %1 variáveis para análise foi atingido!").arg(kMaxLines));
    } else {
        ++s.Num_Var;
        showCount();
        LB_VToA->addItem(name);
        syncResponses();
        LB_VToA->setFocus();
    }
}

void TForm_VarToAnal::Bt_RemoveClick() {
    QListWidgetItem* item = LB_VToA->currentItem();
    if (!item || !item->isSelected()) return;
    // Deleting the item also takes it out of the list.
    delete item;
    --runState().Num_Var;
    syncResponses();
    showCount();
}

// Yes marks the run as abandoned with error code 10 and lets the dialog close; No keeps it open.
bool TForm_VarToAnal::confirmNoResponse() {
    if (prompts().messageDlg(QStringLiteral("Nenhuma variável foi selecionada! Vai finalizar assim mesmo?"),
                             MsgType::Confirmation, {Answer::Yes, Answer::No}) != Answer::Yes)
        return false;
    runState().Abandona = true;
    runState().Cod_Erro = 10;
    return true;
}

void TForm_VarToAnal::Bt_fimClick() {
    if (runState().Num_Var >= 1 || confirmNoResponse()) {
        Finalizou = true;
        accept();
    }
}

void TForm_VarToAnal::reject() {
    runCommand([this] {
        // Closing through the frame is allowed once a response exists or Finalizar was used;
        // otherwise the same confirmation decides.
        if (runState().Num_Var >= 1 || Finalizou || confirmNoResponse()) QDialog::reject();
    });
}

// ---------------------------------------------------------------------------------------------

TForm_Sel_Transf::TForm_Sel_Transf(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("Form_Sel_Transf"));
    setWindowTitle(QStringLiteral("Se desejar, escolha a transformação que lhe convier"));
    auto* layout = new QVBoxLayout(this);
    Lb_VA = addList(this, layout, QStringLiteral("Escolha as opções de transformações:"), "Lb_VA");
    Bt_fim = makeButton(this, "Bt_fim", QStringLiteral("Finalizar"));
    layout->addWidget(Bt_fim);
    Stt_bar_Opcao = named(new QStatusBar(this), "Stt_bar_Opcao");
    Stt_panel = new QLabel(Stt_bar_Opcao);
    Stt_bar_Opcao->addWidget(Stt_panel, 1);
    layout->addWidget(Stt_bar_Opcao);
    connect(Bt_fim, &QPushButton::clicked, this, &QDialog::accept);
    connect(Lb_VA, &QListWidget::itemClicked, this, [this] { runCommand([this] { Lb_VAClick(); }); });
    // The dialog watches both the list and itself so the status text can follow the mouse.
    Lb_VA->installEventFilter(this);
    installEventFilter(this);
}

void TForm_Sel_Transf::FormActivate() {
    AnovaState& s = runState();
    Lb_VA->clear();
    // Bounded by both the count and the names, so a mismatch cannot index past responses.
    const int n = std::min<int>(s.Num_Var, static_cast<int>(s.responses.size()));
    for (int v = 1; v <= n; ++v) {
        Lb_VA->addItem(QString::fromStdString(s.responses[static_cast<std::size_t>(v - 1)]));
        // Only each response's slot count is cleared; old codes stay in the slots until
        // overwritten.
        s.Transf_Var[v][0] = 0;
    }
}

void TForm_Sel_Transf::Lb_VAClick() {
    const int row = Lb_VA->currentRow();
    if (row < 0) return;
    AnovaState& s = runState();
    const int v = row + 1;
    // No new slot is reserved once a response holds kMaxTransf codes.
    if (s.Transf_Var[v][0] >= kMaxTransf) {
        prompts().showMessage(QStringLiteral("Limite de opções para essa FV foi ultrapassado!"));
        return;
    }
    // Reserves the slot before the option dialog opens: with a count of 1, t becomes 2, and
    // Form_Op_VA either writes the code to slot 2 or returns the count to 1.
    const int t = ++s.Transf_Var[v][0];
    TForm_Op_VA& op = Form_Op_VA();
    op.Resposta = v;
    if (op.exec() != QDialog::Accepted) {
        // Closed through its frame: no transformation, as with "Nenhuma".
        s.Transf_Var[v][t] = 0;
        --s.Transf_Var[v][0];
    }
}

bool TForm_Sel_Transf::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // Entering the list or leaving the dialog shows the list hint; leaving the list or
        // entering the dialog shows the Finalizar hint.
        const bool overList = (watched == Lb_VA) == (event->type() == QEvent::Enter);
        Stt_panel->setText(overList ? QStringLiteral("Clique na variável para escolher a transformação!")
                                    : QStringLiteral("Clique em finalizar quando terminar de escolher as opções"));
    }
    return ActivatedDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

TForm_Op_VA::TForm_Op_VA(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("Form_Op_VA"));
    setWindowTitle(QStringLiteral("Opções de transformação"));
    auto* layout = new QVBoxLayout(this);
    Lb_nva = named(new QLabel(this), "Lb_nva");
    layout->addWidget(Lb_nva);
    auto* group = new QGroupBox(QStringLiteral("Transformação:"), this);
    auto* groupLayout = new QVBoxLayout(group);
    auto radio = [&](const char* name, const char* caption) {
        auto* r = named(new QRadioButton(QString::fromUtf8(caption), group), name);
        groupLayout->addWidget(r);
        return r;
    };
    Rd_sqrt = radio("Rd_sqrt", "X^0.5");
    rd_sqrt05 = radio("rd_sqrt05", "( X + 0.5 )^0.5");
    rd_sqrt1 = radio("rd_sqrt1", "( X + 1 )^0.5");
    rd_log = radio("rd_log", "Log( X)");
    rd_ln = radio("rd_ln", "Ln (X)");
    Rd_original = radio("Rd_original", "Nenhuma");
    // The dialog is created once, so the last checked option is still checked the next time it
    // opens.
    Rd_original->setChecked(true);
    layout->addWidget(group);
    Bt_fim = makeButton(this, "Bt_fim", QStringLiteral("Ok"));
    layout->addWidget(Bt_fim);
    onClick(Bt_fim, [this] { Bt_fimClick(); });
}

int TForm_Op_VA::checkedCode() const {
    // Each radio's index in this array is the code stored in Transf_Var, with 0 meaning no
    // transformation.
    const QRadioButton* radios[] = {Rd_original, Rd_sqrt, rd_sqrt05, rd_sqrt1, rd_log, rd_ln};
    for (int code = 0; code <= kMaxTransf; ++code)
        if (radios[code]->isChecked()) return code;
    return 0;
}

void TForm_Op_VA::FormActivate() {
    const auto& responses = runState().responses;
    if (Resposta >= 1 && Resposta <= static_cast<int>(responses.size()))
        Lb_nva->setText(QString::fromStdString(responses[static_cast<std::size_t>(Resposta - 1)]));
}

void TForm_Op_VA::Bt_fimClick() {
    AnovaState& s = runState();
    // With no reserved slot or an out-of-range response, there is nothing to fill and the dialog
    // just closes.
    if (Resposta < 1 || Resposta > kMaxLines || s.Transf_Var[Resposta][0] == 0) {   // no slot counted
        accept();
        return;
    }
    auto& transf = s.Transf_Var[Resposta];
    const int code = checkedCode();
    // "Nenhuma" releases the reserved slot; any other option writes its code to the slot at the
    // current count.
    if (code == 0)
        --transf[0];
    else
        transf[transf[0]] = static_cast<std::uint8_t>(code);
    accept();
}

TForm_VarToAnal& Form_VarToAnal() {
    // Each of the three dialogs is created on first use and kept for the run.
    static TForm_VarToAnal* form = new TForm_VarToAnal;
    return *form;
}

TForm_Sel_Transf& Form_Sel_Transf() {
    static TForm_Sel_Transf* form = new TForm_Sel_Transf;
    return *form;
}

TForm_Op_VA& Form_Op_VA() {
    static TForm_Op_VA* form = new TForm_Op_VA;
    return *form;
}

} // namespace quorel::anova
