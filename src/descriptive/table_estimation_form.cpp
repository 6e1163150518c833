/*
 * Runs parameter estimation on fields of a data file picked through the options dialog.
 * Btn_OkClick checks the typed significance level and calls the replaceable opener to load a file
 * into the data table. If the table is then active, it either estimates each chosen field or, for
 * the difference of two means, first asks for a classification field. Both field choices come from
 * list windows filled in field order, so a selected row is used directly as the field index. All
 * three dialogs are single instances created on first use and reused across runs, so each list is
 * cleared and refilled before it is shown.
 */
#include "descriptive/table_estimation_form.h"

#include "descriptive/summary_form_support.h"
#include "descriptive/summary_intervals_form.h"
#include "numerics/report_sink.h"
#include "shell/app.h"
#include "shell/data_table.h"
#include "shell/dialog_fit.h"
#include "shell/graph_form.h"
#include "shell/prompts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorel::desc {

namespace {

// Fills a list with the table's field names in field order.
void listFields(QListWidget* list) {
    // Clearing matters because the list belongs to a long-lived single window: without it, names
    // from an earlier table and the last run's selections would stay.
    list->clear();
    const DataTable& t = table1();
    for (int f = 0; f < t.fieldCount(); ++f) list->addItem(t.field(f).name);
}

// Rows of the list that are selected, in list order.
std::vector<int> selectedRows(const QListWidget* list) {
    std::vector<int> rows;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->isSelected()) rows.push_back(r);
    return rows;
}

// Shows the field list with the record count and returns the chosen fields.
std::vector<int> chooseFields() {
    TForm_Est_Desc1& d = Form_Est_Desc1();
    listFields(d.LstBox_var_name);
    // The sample size shown is the table's record count, the same whichever fields are picked.
    d.Lbl_n_t->setText(QString::number(table1().recordCount()));
    // The dialog is modal. The rows selected when it closes are returned, so closing it with none
    // selected returns an empty list and nothing is estimated.
    d.exec();
    return selectedRows(d.LstBox_var_name);
}

void fieldLine(const QString& prefix, int field) {
    formReport().line((prefix + table1().field(field).name).toStdString());
}

} // namespace

std::function<bool()>& estimationTableOpener() {
    // The default opener goes through a temporary GraphForm. Because the function is returned by
    // reference, assigning to it swaps the opener that Btn_OkClick calls.
    static std::function<bool()> opener = [] { return GraphForm().OpenTable(); };
    return opener;
}

TForm_Est_Par4::TForm_Est_Par4(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Estimação de parâmetros"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Alpha = named(new QLabel(QStringLiteral("Nível de significância:"), this), "Alpha");
    Ed_Alpha = named(new QLineEdit(QStringLiteral("0.05"), this), "Ed_Alpha");
    form->addRow(Alpha, Ed_Alpha);
    layout->addLayout(form);
    Gp_B_Op = named(new QGroupBox(QStringLiteral("Escolha a opção"), this), "Gp_B_Op");
    auto* g = new QVBoxLayout(Gp_B_Op);
    Rd_MCVSa3 = named(new QRadioButton(QStringLiteral("Médias, variâncias, desvio padrão, coeficiente de variação, etc."),
                                       Gp_B_Op),
                      "Rd_MCVSa3");
    Rd_difmed = named(new QRadioButton(QStringLiteral("Diferênça de 2 médias populacionais"), Gp_B_Op), "Rd_difmed");
    g->addWidget(Rd_MCVSa3);
    g->addWidget(Rd_difmed);
    // The first option is preselected, so the difference branch runs only after the user switches
    // to it.
    Rd_MCVSa3->setChecked(true);
    layout->addWidget(Gp_B_Op);
    Btn_Ok = makeButton(this, "Btn_Ok", QStringLiteral("OK"));
    layout->addWidget(Btn_Ok);
    widenEdits(this);
    onClick(Btn_Ok, [this] { Btn_OkClick(); });
}

void TForm_Est_Par4::Btn_OkClick() {
    // A significance level outside (0, 1] is taken as 0.05; a text that is no number is said and
    // the dialog stays open.
    if (!typedNumber(Ed_Alpha->text(), QStringLiteral("Nível de significância"))) return;
    // A modified table is offered for saving before it is replaced; Cancelar there, or no file
    // chosen, ends the estimation and keeps the open table.
    DataTable& t = table1();
    // The opener runs before the option is read. If it returns false or leaves the table inactive,
    // no estimate runs.
    if (estimationTableOpener()() && t.active()) {
        if (Rd_MCVSa3->isChecked())
            estimateFields();
        else
            estimateDifferences();
    }
    // This is reached whenever the significance text was accepted, so the dialog also closes when
    // no file was loaded.
    accept();
}

void TForm_Est_Par4::estimateFields() {
    // The level is passed on as its typed text, not as the number that typedNumber checked.
    const std::string alpha = Ed_Alpha->text().toStdString();
    for (int field : chooseFields()) {
        fieldLine(QStringLiteral("Variável  "), field);
        const Outcome o = estimateParameters(table1(), field, alpha, formReport());
        // Each message of the outcome gets its own warning box. The report window is shown after
        // every field, not once at the end.
        for (const std::string& m : o.messages)
            prompts().messageDlg(QString::fromStdString(m), MsgType::Warning, {Answer::Ok});
        formReport().show();
    }
}

void TForm_Est_Par4::estimateDifferences() {
    TForm_Sel_VarClass& c = Form_Sel_VarClass();
    listFields(c.LstBox_var_name);
    c.exec();
    const std::vector<int> chosen = selectedRows(c.LstBox_var_name);
    // The class dialog allows one row at most. With none selected, field 0 classifies and no
    // heading line is written for it; for example, with fields a, b, c and nothing chosen, a is
    // the classification field.
    const int classField = chosen.empty() ? 0 : chosen.front();
    if (!chosen.empty()) fieldLine(QStringLiteral("Variável classificatória "), classField);
    const std::string alpha = Ed_Alpha->text().toStdString();
    for (int field : chooseFields()) {
        fieldLine(QStringLiteral("Variável  "), field);
        std::optional<EditTexts> handed;
        const Outcome o = estimateDifferenceOfMeans(table1(), classField, field, alpha, formReport(), &handed);
        if (handed) {
            // The entry window of the intervals keeps the texts it was given.
            TForm_est_par2& entry = Form_est_par2();
            // Exactly seven texts are copied: handed text i goes into edit i of the intervals
            // entry window.
            for (int i = 0; i < 7; ++i) entry.edit(i)->setText(QString::fromStdString((*handed)[static_cast<std::size_t>(i)]));
            Form_Est_Par1().Rd_difmed->setChecked(true);
        }
        showMessages(o);
        formReport().show();
    }
}

TForm_Est_Desc1::TForm_Est_Desc1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Estatísitcas descritivas"));
    auto* layout = new QVBoxLayout(this);
    Var_name = named(new QLabel(QStringLiteral("Selecione  as variáveis a serem analisadas: "), this), "Var_name");
    LstBox_var_name = named(new QListWidget(this), "LstBox_var_name");
    // Extended selection lets several fields be chosen at once, and each is estimated in list
    // order.
    LstBox_var_name->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* n = new QHBoxLayout;
    Lbl_Tam_n = named(new QLabel(QStringLiteral("Tamanho da amostra: "), this), "Lbl_Tam_n");
    Lbl_n_t = named(new QLabel(this), "Lbl_n_t");
    n->addWidget(Lbl_Tam_n);
    n->addWidget(Lbl_n_t);
    n->addStretch();
    Btn_ok1 = makeButton(this, "Btn_ok1", QStringLiteral("Ok"));
    layout->addWidget(Var_name);
    layout->addWidget(LstBox_var_name);
    layout->addLayout(n);
    layout->addWidget(Btn_ok1);
    connect(Btn_ok1, &QPushButton::clicked, this, &QDialog::accept);
}

TForm_Sel_VarClass::TForm_Sel_VarClass(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Estimação de diferenças de médias"));
    auto* layout = new QVBoxLayout(this);
    Var_name = named(new QLabel(QStringLiteral("Selecione  a variável classificatória (2 níveis): "), this), "Var_name");
    LstBox_var_name = named(new QListWidget(this), "LstBox_var_name");
    // Single selection keeps at most one classification field, which estimateDifferences relies on
    // when it takes the first selected row.
    LstBox_var_name->setSelectionMode(QAbstractItemView::SingleSelection);
    Bt_Fim = makeButton(this, "Bt_Fim", QStringLiteral("OK"));
    layout->addWidget(Var_name);
    layout->addWidget(LstBox_var_name);
    layout->addWidget(Bt_Fim);
    connect(Bt_Fim, &QPushButton::clicked, this, &QDialog::accept);
}

TForm_Est_Par4& Form_Est_Par4() {
    // Created on first call and never deleted, so one window, with its typed level and checked
    // option, lives for the rest of the program.
    static auto* f = new TForm_Est_Par4;
    return *f;
}

TForm_Est_Desc1& Form_Est_Desc1() {
    static auto* f = new TForm_Est_Desc1;
    return *f;
}

TForm_Sel_VarClass& Form_Sel_VarClass() {
    static auto* f = new TForm_Sel_VarClass;
    return *f;
}

} // namespace quorel::desc
