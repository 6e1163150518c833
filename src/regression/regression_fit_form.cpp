/*
 * Dialogs that collect a regression model and its report options, and the commands that fit it
 * over the open table. TRL1 builds term strings from clicked field names and typed text, lets the
 * user pick response fields, and checks both against the table before it accepts. TRL3 holds check
 * boxes that are read back as RegressionReportOptions. Executa_Regressao shows TRL1, then TRL3,
 * then runs Ajusta_Regressao through runCommand, which fits each chosen response and replaces the
 * report only once every fit has been written.
 */
#include "regression/regression_fit_form.h"

#include "numerics/report_sink.h"
#include "shell/app.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"
#include "shell/graph_form.h"
#include "shell/prompts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorel::regression {

using anova::makeButton;
using anova::named;
using anova::onClick;

TRL1::TRL1(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("RL1"));
    setWindowTitle(QStringLiteral("Modelo"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Bt_arq = makeButton(this, "Bt_arq", QStringLiteral("Arquivo"));
    LsB_V_A = named(new QListWidget(this), "LsB_V_A");
    Ed_Termo = named(new QLineEdit(this), "Ed_Termo");
    LB_modelo = named(new QListWidget(this), "LB_modelo");
    LB_V_A = named(new QListWidget(this), "LB_V_A");
    // Several responses may be chosen; each selected row is fitted and reported on its own.
    LB_V_A->setSelectionMode(QAbstractItemView::MultiSelection);
    Ajustar = makeButton(this, "Ajustar", QStringLiteral("Ajustar"));
    Cancelar = makeButton(this, "Cancelar", QStringLiteral("Cancelar"));
    Remover = makeButton(this, "Remover", QStringLiteral("Remover"));
    Limpar = makeButton(this, "Limpar", QStringLiteral("Limpar"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Bt_arq, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Construa seu modelo a partir das variáveis ao lado:"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Escolha as variáveis respostas para analisar:"), this), 0, 2);
    grid->addWidget(LsB_V_A, 1, 0, 3, 1);
    grid->addWidget(LB_modelo, 1, 1);
    grid->addWidget(LB_V_A, 1, 2, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Escolha as variáveias à esquerda e ajuste aqui (ex. x^2) e dê enter:"), this), 2, 1);
    grid->addWidget(Ed_Termo, 3, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Remover, Limpar, Ajustar, Cancelar}) buttons->addWidget(b);
    grid->addLayout(buttons, 4, 0, 1, 3);

    openTable = [] { GraphForm().OpenTable(); };
    onClick(Bt_arq, [this] { Bt_arqClick(); });
    connect(LsB_V_A, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The clicked item's row is passed on; Bt_arqClick filled the list in field order, so the
        // row is the field's index.
        runCommand([this, item] { LsB_V_AClick(LsB_V_A->row(item)); });
    });
    connect(Ed_Termo, &QLineEdit::returnPressed, this, [this] { runCommand([this] { Ed_TermoEnter(); }); });
    onClick(Remover, [this] { RemoverClick(); });
    onClick(Limpar, [this] { LimparClick(); });
    onClick(Ajustar, [this] { AjustarClick(); });
    // Cancelar only rejects the dialog, and Executa_Regressao then runs no fit.
    connect(Cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Resets the term count and empties all three lists, so AjustarClick refuses until "Arquivo" lists
// the fields again.
void TRL1::FormActivate() {
    Num_Termos = 0;
    LB_modelo->clear();
    LsB_V_A->clear();
    LB_V_A->clear();
}

void TRL1::Bt_arqClick() {
    // A modified table is offered for saving before it is replaced; with no file chosen the open
    // table stays, and its fields are listed again.
    openTable();
    const DataTable& t = table1();
    if (!t.active()) return;
    LsB_V_A->clear();
    LB_V_A->clear();
    // Both lists get the fields in table order, so a row in either is the field's 0-based index,
    // which responses() relies on.
    for (int i = 0; i < t.fieldCount(); ++i) {
        LsB_V_A->addItem(t.field(i).name);
        LB_V_A->addItem(t.field(i).name);
    }
}

void TRL1::LsB_V_AClick(int row) {
    // A row of -1 (an item not in the list) or one past the end is ignored.
    if (row < 0 || row >= LsB_V_A->count()) return;
    // The name is appended rather than replacing the text, so a term can combine several fields
    // and typed operators, e.g. clicking x and typing ^2 gives x^2.
    Ed_Termo->setText(Ed_Termo->text() + LsB_V_A->item(row)->text());
    Ed_Termo->setFocus();
}

void TRL1::Ed_TermoEnter() {
    // Enter on an empty box adds nothing, but the box is still cleared and refocused.
    if (!Ed_Termo->text().isEmpty()) {
        LB_modelo->addItem(Ed_Termo->text());
        ++Num_Termos;
        LB_modelo->setCurrentRow(LB_modelo->count() - 1);
    }
    Ed_Termo->clear();
    Ed_Termo->setFocus();
}

void TRL1::RemoverClick() {
    const int row = LB_modelo->currentRow();
    // Only a row that is both current and selected is removed, and the count drops only then, so
    // Num_Termos keeps following the list.
    if (row < 0 || !LB_modelo->item(row)->isSelected()) return;
    --Num_Termos;
    delete LB_modelo->takeItem(row);
    Ed_Termo->setFocus();
}

void TRL1::LimparClick() {
    LB_modelo->clear();
    Num_Termos = 0;
}

void TRL1::AjustarClick() {
    // Cancela is reset on each attempt; Executa_Regressao runs no fit while it is set.
    Cancela = false;
    // A refusal says why and leaves the dialog open with the focus where the fault is. The fields
    // are listed only once "Arquivo" opened the table during this use of the dialog.
    const DataTable& table = table1();
    if (!table.active() || LsB_V_A->count() == 0) {
        prompts().messageDlg(QStringLiteral("Arquivo não foi ativado!"), MsgType::Warning, {Answer::Ok});
        Bt_arq->setFocus();
        return;
    }
    const auto refuse = [](const CommandError& e, QWidget* focus) {
        prompts().showMessage(QString::fromUtf8(e.what()));
        focus->setFocus();
    };
    try {
        // The prepared terms are thrown away: this is only a check, and Ajusta_Regressao prepares
        // them again.
        prepareTerms(table, modelTerms());
    } catch (const CommandError& e) {
        // The first term that cannot be read is the one selected.
        const std::vector<std::string> terms = modelTerms();
        // Each term is tried alone, in list order. When every term passes alone but the set fails
        // (e.g. too many terms), no row is selected and only the whole set's message is shown.
        for (std::size_t i = 0; i < terms.size(); ++i) {
            try {
                prepareTerms(table, {terms[i]});
            } catch (const CommandError&) {
                LB_modelo->setCurrentRow(static_cast<int>(i));
                break;
            }
        }
        refuse(e, LB_modelo);
        return;
    }
    try {
        for (int j : responses()) checkResponseField(table, j);
    } catch (const CommandError& e) {
        refuse(e, LB_V_A);
        return;
    }
    accept();
}

std::vector<std::string> TRL1::modelTerms() const {
    std::vector<std::string> terms;
    for (int i = 0; i < LB_modelo->count(); ++i) terms.push_back(LB_modelo->item(i)->text().toStdString());
    return terms;
}

// Row indices of the selected responses; they are field indices because Bt_arqClick lists the
// fields in order.
std::vector<int> TRL1::responses() const {
    std::vector<int> r;
    for (int i = 0; i < LB_V_A->count(); ++i)
        if (LB_V_A->item(i)->isSelected()) r.push_back(i);
    return r;
}

TRL3::TRL3(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RL3"));
    setWindowTitle(QStringLiteral("Opções"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* box = new QGroupBox(QStringLiteral("Opções"), this);
    auto* inner = new QVBoxLayout(box);
    auto check = [&](const char* name, const char* caption) {
        auto* c = named(new QCheckBox(QString::fromUtf8(caption), box), name);
        inner->addWidget(c);
        return c;
    };
    SqpI = check("SqpI", "Soma de quadrados tipo I");
    sqpII = check("sqpII", "Soma de quadrados tipo II");
    R2par = check("R2par", "R^2 parciais e semi-parciais");
    xx = check("xx", "X'X");
    xxi = check("xxi", "X'X inversa");
    PR = check("PR", "Valores preditos e residuais");
    best = check("best", "Coeficientes padronizados");
    Continuar = makeButton(this, "Continuar", QStringLiteral("Continuar"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(Continuar);
    connect(Continuar, &QPushButton::clicked, this, &QDialog::accept);
}

RegressionReportOptions TRL3::options() const {
    RegressionReportOptions o;
    o.SqpI = SqpI->isChecked();
    o.sqpII = sqpII->isChecked();
    o.R2par = R2par->isChecked();
    o.xx = xx->isChecked();
    o.xxi = xxi->isChecked();
    o.PR = PR->isChecked();
    o.best = best->isChecked();
    return o;
}

TRL1& RL1() {
    // Made on the first call and never destroyed, so the same dialog, with its lists and choices,
    // is reused on every run.
    static TRL1* d = new TRL1;
    return *d;
}

TRL3& RL3() {
    static TRL3* d = new TRL3;
    return *d;
}

void Ajusta_Regressao(ReportSink& report, const std::vector<std::string>& typed, const std::vector<int>& responses,
                      const RegressionReportOptions& options) {
    runOnTable([&](DataTable& table) {
        // Everything is checked before the report is emptied.
        const ModelTerms terms = prepareTerms(table, typed);
        for (int j : responses) checkResponseField(table, j);
        // Written aside first: a fit the user stopped (or that failed) leaves the report as it was.
        StringReportSink fits;
        // Each response has its own fieldsUsed, so a record missing only one response's value is
        // left out of that response's fit alone.
        for (int j : responses) {
            const auto used = fieldsUsed(terms, j);
            const RegressionFit fit = fitRegression(RowSource{table, terms, j, used});
            writeRegressionReport(fits, {fit, terms, table.field(j).name.toStdString(), &table, j, used}, options);
        }
        // Reached only when every fit and report succeeded; a throw before this leaves the old
        // report untouched.
        report.clear();
        report.append(fits.text());
    });
}

void runOnTable(const std::function<void(DataTable&)>& work) {
    DataTable& table = table1();
    if (!table.active()) throw CommandError("Arquivo não foi ativado!");
    table.disableControls();
    // Its destructor re-enables the controls whether work returns or throws, including
    // OperationCancelled. Being declared before busy, it runs after the busy cursor is undone.
    struct ControlsBack {
        DataTable& t;
        ~ControlsBack() { t.enableControls(); }
    } back{table};
    BusyCursor busy;
    work(table);
}

void Executa_Regressao(ReportSink& report) {
    TRL1& rl1 = RL1();
    // A rejected dialog or a set Cancela ends here without a fit.
    if (rl1.exec() != QDialog::Accepted || rl1.Cancela) return;
    TRL3& rl3 = RL3();
    // The result is not checked: the options are read however the dialog was closed.
    rl3.exec();
    const bool ran = runCommand([&] { Ajusta_Regressao(report, rl1.modelTerms(), rl1.responses(), rl3.options()); });
    // The report is shown only when runCommand says the work ran to its end.
    if (ran) report.show();
}

// The table is closed only when it is active and QuerySaveChanges returns true; otherwise it stays
// open.
void closeTableAfterRoad() {
    if (!table1().active()) return;
    if (!GraphForm().QuerySaveChanges()) return;
    table1().close();
}

} // namespace quorel::regression
