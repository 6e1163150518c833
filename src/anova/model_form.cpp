/*
 * Implements the model dialog and the helpers the other analysis dialogs share. Every button and
 * list click reaches its handler through the command guard. Each change to LB_Anova also updates
 * Num_FV and Num_Erros in the run state, and syncLines then copies the lines and field names into
 * that state so the engine reads what the dialog shows. "Fim" checks parentheses and then
 * duplicates, asks for confirmation, appends the closing line and accepts. Closing the window or
 * pressing Escape asks before it abandons an unfinished model.
 */
#include "anova/model_form.h"

#include "numerics/report_sink.h"
#include "shell/app.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"
#include "shell/graph_form.h"
#include "shell/main_window.h"
#include "shell/prompts.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorel::anova {

namespace {

// Marks an error line: the erro= button writes it, and adding or removing a line that contains it
// moves Num_Erros.
const QString kErro = QStringLiteral("erro=");

// A modal warning whose only answer is Ok.
void warnOk(const QString& text) { prompts().messageDlg(text, MsgType::Warning, {Answer::Ok}); }

} // namespace

// closeTable first asks the graph form to save changes; when that returns false, table1() stays
// open and false is passed on. The other two members forward to the graph form.
DataFileServices DataFileServices::editor() {
    return {
        [] {
            if (!GraphForm().QuerySaveChanges()) return false;
            table1().close();
            return true;
        },
        [] { GraphForm().OpenTable(); },
        [] { return GraphForm().CurrentFileName; },
    };
}

// Built on the first call and returned by reference, so a caller can replace any member for the
// rest of the run.
DataFileServices& dataFileServices() {
    static DataFileServices services = DataFileServices::editor();
    return services;
}

void openManual() { Quorel1().conteudo1Click(); }

// With auto-default off, a focused button does not take the Enter key; Enter in Edit_FV adds a
// line through returnPressed instead.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

// Spontaneous show events come from the window system, for example when a minimized window is
// restored. Only a show() from the program runs FormActivate, so the state is reset when the
// dialog is opened, not when it reappears.
void ActivatedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) runCommand([this] { FormActivate(); });
}

// The handler is moved into the slot, and every click runs it through runCommand.
void onClick(QAbstractButton* button, std::function<void()> handler) {
    QObject::connect(button, &QAbstractButton::clicked, button, [h = std::move(handler)] { runCommand(h); });
}

// Left column: the model list, the edit, the symbol buttons and the editing buttons. Right column:
// the field list and the file and help buttons. The hint label spans the bottom row.
TForm_modelo::TForm_modelo(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("Form_modelo"));
    setWindowTitle(QStringLiteral("TABELA DE ANÁLISE DE VARIÂNCIA"));

    LB_Anova = named(new QListWidget(this), "LB_Anova");
    Edit_FV = named(new QLineEdit(this), "Edit_FV");
    ListBox_Variaveis = named(new QListWidget(this), "ListBox_Variaveis");
    Lb_Doub_Clik = named(new QLabel(this), "Lb_Doub_Clik");

    Butt_add = makeButton(this, "Butt_add", QStringLiteral("Adicionar"));
    Btn_Remove = makeButton(this, "Btn_Remove", QStringLiteral("Remover"));
    Bt_limp = makeButton(this, "Bt_limp", QStringLiteral("Limpar"));
    Btn_erro = makeButton(this, "Btn_erro", QStringLiteral("erro="));
    Butt_Ast = makeButton(this, "Butt_Ast", QStringLiteral("*"));
    Btt_Par_ab = makeButton(this, "Btt_Par_ab", QStringLiteral("("));
    Butt_p_fechar = makeButton(this, "Butt_p_fechar", QStringLiteral(")"));
    Bt_fim = makeButton(this, "Bt_fim", QStringLiteral("Fim"));
    Bt_Ab_Arq = makeButton(this, "Bt_Ab_Arq", QStringLiteral("Abrir arquivo"));
    But_fechar = makeButton(this, "But_fechar", QStringLiteral("Fechar arquivo"));
    bt_help = makeButton(this, "bt_help", QStringLiteral("Ajuda"));

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("TABELA DE ANÁLISE DE VARIÂNCIA"), this));
    left->addWidget(LB_Anova);
    left->addWidget(new QLabel(QStringLiteral("Digite as Fontes de  Variação"), this));
    left->addWidget(Edit_FV);
    auto* symbols = new QHBoxLayout;
    for (QPushButton* b : {Btn_erro, Butt_Ast, Btt_Par_ab, Butt_p_fechar}) symbols->addWidget(b);
    left->addLayout(symbols);
    auto* edits = new QHBoxLayout;
    for (QPushButton* b : {Butt_add, Btn_Remove, Bt_limp, Bt_fim}) edits->addWidget(b);
    left->addLayout(edits);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Variáveis do arquivo"), this));
    right->addWidget(ListBox_Variaveis);
    for (QPushButton* b : {Bt_Ab_Arq, But_fechar, bt_help}) right->addWidget(b);

    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addWidget(Lb_Doub_Clik, 1, 0, 1, 2);

    onClick(Butt_add, [this] { Butt_addClick(); });
    onClick(Btn_Remove, [this] { Btn_RemoveClick(); });
    onClick(Bt_limp, [this] { Bt_limpClick(); });
    onClick(Btn_erro, [this] { Btn_erroClick(); });
    onClick(Butt_Ast, [this] { Butt_AstClick(); });
    onClick(Btt_Par_ab, [this] { Btt_Par_abClick(); });
    onClick(Butt_p_fechar, [this] { Butt_p_fecharClick(); });
    onClick(Bt_fim, [this] { Bt_fimClick(); });
    onClick(Bt_Ab_Arq, [this] { Bt_Ab_ArqClick(); });
    onClick(But_fechar, [this] { But_fecharClick(); });
    onClick(bt_help, [this] { bt_helpClick(); });
    // Enter in the edit adds the typed line, the same as the Adicionar button.
    connect(Edit_FV, &QLineEdit::returnPressed, this, [this] { runCommand([this] { Butt_addClick(); }); });
    // The handler's name says double click, but a single click already appends the field name to
    // the edit.
    connect(ListBox_Variaveis, &QListWidget::itemClicked, this,
            [this] { runCommand([this] { ListBox_VariaveisDblClick(); }); });
    // Filters Escape in the edit and the focus changes of the field list; see eventFilter.
    Edit_FV->installEventFilter(this);
    ListBox_Variaveis->installEventFilter(this);
}

// i counts from 1, so line(1) is row 0. An index outside the list gives an empty string.
QString TForm_modelo::line(int i) const {
    const QListWidgetItem* item = LB_Anova->item(i - 1);
    return item ? item->text() : QString();
}

bool TForm_modelo::isFieldName(const QString& name) const {
    for (int r = 0; r < ListBox_Variaveis->count(); ++r)
        if (ListBox_Variaveis->item(r)->text() == name) return true;
    return false;
}

// Rebuilds both vectors from scratch as std::string copies. It must run after every change to
// either list, or the engine works on stale lines.
void TForm_modelo::syncLines() {
    state_.lines.clear();
    for (int r = 0; r < LB_Anova->count(); ++r) state_.lines.push_back(LB_Anova->item(r)->text().toStdString());
    state_.fieldNames.clear();
    for (int r = 0; r < ListBox_Variaveis->count(); ++r)
        state_.fieldNames.push_back(ListBox_Variaveis->item(r)->text().toStdString());
}

// Each opening starts an empty model: Num_Erros starts at 1, the value Bt_limp also restores, and
// the flags and error code are cleared.
void TForm_modelo::FormActivate() {
    state_.Num_FV = 0;
    state_.Num_Erros = 1;
    LB_Anova->clear();
    // The fields of the table that is open: a second analysis needs no reopening of the file.
    fillFieldList();
    state_.Abandona = false;
    state_.Finalizado = false;
    state_.Cod_Erro = 0;
    syncLines();
    Lb_Doub_Clik->setText(QStringLiteral("Dê preferência aos duplos cliques nas variáveis ao invés de digitá-las"));
    Edit_FV->setFocus();
}

// With no open table, the list stays empty.
void TForm_modelo::fillFieldList() {
    ListBox_Variaveis->clear();
    const DataTable& t = table1();
    if (!t.active()) return;
    for (int f = 0; f < t.fieldCount(); ++f) ListBox_Variaveis->addItem(t.field(f).name);
}

void TForm_modelo::Bt_Ab_ArqClick() {
    // A modified table is offered for saving before it is replaced; with no file chosen the open
    // table stays and its fields are listed again.
    dataFileServices().openTable();
    if (table1().active()) fillFieldList();
    syncLines();
}

void TForm_modelo::But_fecharClick() {
    if (table1().active())
        dataFileServices().closeTable();
    else
        prompts().showMessage(QStringLiteral("O arquivo já está fechado!"));
    // closeTable may leave the table open when the user declines, so the list is cleared only when
    // the table really closed.
    if (!table1().active()) ListBox_Variaveis->clear();
    syncLines();
}

// Appends at the end of the text, not at the cursor, and returns focus so typing can continue.
void TForm_modelo::appendToEdit(const QString& text) {
    Edit_FV->setText(Edit_FV->text() + text);
    Edit_FV->setFocus();
}

void TForm_modelo::ListBox_VariaveisDblClick() {
    const QListWidgetItem* item = ListBox_Variaveis->currentItem();
    if (item) appendToEdit(item->text());
}

void TForm_modelo::ListBox_VariaveisEnter() {
    Lb_Doub_Clik->setText(QStringLiteral("Dê um duplo clique para adicionar FV"));
}

void TForm_modelo::ListBox_VariaveisExit() {
    Lb_Doub_Clik->setText(QStringLiteral("Dê preferência aos duplos cliques nas variáveis ao invés de digitá-las"));
}

// Replaces the whole edit text with erro= instead of appending to it.
void TForm_modelo::Btn_erroClick() { Edit_FV->setText(kErro); }
void TForm_modelo::Butt_AstClick() { appendToEdit(QStringLiteral("*")); }
void TForm_modelo::Btt_Par_abClick() { appendToEdit(QStringLiteral("(")); }
void TForm_modelo::Butt_p_fecharClick() { appendToEdit(QStringLiteral(")")); }

// Empty text adds nothing, but the edit is still cleared and focused. Num_FV can reach at most
// kMaxLines - 1 here.
void TForm_modelo::Butt_addClick() {
    const QString text = Edit_FV->text();
    if (!text.isEmpty()) {
        // The closing line "Fim" takes the last of the kMaxLines slots of the run state.
        if (state_.Num_FV >= kMaxLines - 1) {
            warnOk(QStringLiteral("O modelo já tem o número máximo de %1 fontes de variação!").arg(kMaxLines - 1));
            return;
        }
        LB_Anova->addItem(text);
        ++state_.Num_FV;
        if (text.contains(kErro)) ++state_.Num_Erros;
        syncLines();
    }
    Edit_FV->clear();
    Edit_FV->setFocus();
}

void TForm_modelo::Edit_FVEscape() {
    if (prompts().messageDlg(QStringLiteral(" Deseja realmente abandonar a ANAVA?"), MsgType::Confirmation,
                             {Answer::Yes, Answer::No}) == Answer::Yes) {
        // Abandona is set before reject so that reject closes without asking a second time.
        state_.Abandona = true;
        reject();
    }
}

// The current item must also be selected. Num_FV and Num_Erros go down exactly as Butt_addClick
// raised them, and deleting the item removes it from the list.
void TForm_modelo::Btn_RemoveClick() {
    QListWidgetItem* item = LB_Anova->currentItem();
    if (!item || !item->isSelected()) return;
    --state_.Num_FV;
    if (item->text().contains(kErro)) --state_.Num_Erros;
    delete item;
    syncLines();
    Edit_FV->setFocus();
}

void TForm_modelo::Bt_limpClick() {
    LB_Anova->clear();
    state_.Num_FV = 0;
    state_.Num_Erros = 1;
    syncLines();
}

// Every line is checked and each fault gets its own message; the code returned is the last one
// found. An empty list gives 1, a line with '(' but no ')' (or the reverse) gives 2, and "**"
// gives 3. Only whether each bracket is present is compared, so "a*(b" gives 2.
int TForm_modelo::Confere_Parenteses() {
    int result = 0;
    if (LB_Anova->count() == 0) {
        warnOk(QStringLiteral("Erro: Arquivo não tem FV's' definidas!"));
        result = 1;
    }
    for (int r = 0; r < LB_Anova->count(); ++r) {
        const QString l = LB_Anova->item(r)->text();
        const bool open = l.contains(u'('), close = l.contains(u')');
        if (open != close) {
            warnOk(QStringLiteral("Erro: Faltando parênteses em, \n") + l + u'!');
            result = 2;
        }
        if (l.contains(QStringLiteral("**"))) {
            warnOk(QStringLiteral("Erro: duplo * em, \n") + l + u'!');
            result = 3;
        }
    }
    return result;
}

int TForm_modelo::Confere_Duplicadas() {
    const int n = state_.Num_FV;
    for (int i = 1; i <= n - 1; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (line(i) == line(j)) {
                warnOk(QStringLiteral("Erro: Fontes de variação duplicadas em, \n") + line(i) + u'\n' + line(j) + u'!');
                return 4;
            }
    return 0;
}

void TForm_modelo::Bt_fimClick() {
    // The parentheses code is cleared once it has set Abandona, so the duplicate check runs only
    // when the parentheses passed, and Cod_Erro then holds the duplicate code.
    state_.Cod_Erro = Confere_Parenteses();
    if (state_.Cod_Erro != 0) state_.Abandona = true;
    state_.Cod_Erro = 0;
    if (!state_.Abandona) {
        state_.Cod_Erro = Confere_Duplicadas();
        if (state_.Cod_Erro != 0) state_.Abandona = true;
    }
    if (!table1().active()) warnOk(QStringLiteral("Cuidado arquivo esta desativado!!"));
    // The user is asked even after a failed check. No clears Abandona and leaves the model open
    // for editing. Yes accepts with Abandona still set when a check failed.
    if (prompts().messageDlg(QStringLiteral("Quer encerrar o quadro de análise de variância?"),
                             MsgType::Confirmation, {Answer::Yes, Answer::No}) != Answer::Yes) {
        state_.Abandona = false;
        return;
    }
    // The closing line is counted in Num_FV and takes the last slot that Butt_addClick kept free.
    LB_Anova->addItem(QStringLiteral("Fim"));
    ++state_.Num_FV;
    syncLines();
    Edit_FV->clear();
    state_.Finalizado = true;
    accept();
    // Written after accept; with no report set, nothing is written.
    if (report_)
        report_->append("Arquivo analisado:\r\n\r\n" + dataFileServices().currentFileName().toStdString() + "\r\n\r\n");
}

void TForm_modelo::bt_helpClick() { openManual(); }

// Closes without asking once the model is finished or abandoned. Otherwise Cancel keeps the dialog
// open, and the wording depends on whether any line has been added.
void TForm_modelo::reject() {
    runCommand([this] {
        // Abandoning asks once: Escape in the edit has asked already.
        if (!state_.Finalizado && !state_.Abandona) {
            const QString question = state_.Num_FV < 1 ? QStringLiteral("Abandonar?") : QStringLiteral("Abandonar a análise?");
            if (prompts().messageDlg(question, MsgType::Confirmation, {Answer::Ok, Answer::Cancel}) == Answer::Ok)
                state_.Abandona = true;
            if (!state_.Abandona) return;
        }
        QDialog::reject();
    });
}

// Swallowing Escape here keeps QDialog's default handler from calling reject.
void TForm_modelo::keyPressEvent(QKeyEvent* event) {
    // Escape closes nothing by itself; in the edit it asks whether to abandon.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

// Escape in the edit is consumed here and asks whether to abandon. Focus events on the field list
// only change the hint and are then passed on.
bool TForm_modelo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit_FV && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        runCommand([this] { Edit_FVEscape(); });
        return true;
    }
    if (watched == ListBox_Variaveis) {
        if (event->type() == QEvent::FocusIn) ListBox_VariaveisEnter();
        if (event->type() == QEvent::FocusOut) ListBox_VariaveisExit();
    }
    return QDialog::eventFilter(watched, event);
}

// Created on the heap without a parent on the first call and never deleted, so it lasts for the
// whole process.
TForm_modelo& Form_modelo() {
    static TForm_modelo* form = new TForm_modelo;
    return *form;
}

} // namespace quorel::anova
