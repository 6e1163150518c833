/*
 * Runs the estimation road. A chooser picks the parameter and whether the data are typed or taken
 * from a file. For typed data it opens an entry window whose seven edits are labelled for the
 * chosen parameter, and whose calculation writes into its own report. Both windows are created
 * once for the run, so the chooser keeps the last choice, and the entry window reads the parameter
 * back from the chooser each time it opens or calculates.
 */
#include "windows/descriptive/summary_intervals_form.h"

#include "numerics/report_sink.h"
#include "windows/common/dialog_fit.h"
#include "windows/descriptive/table_estimation_form.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorel::desc {

namespace {

// Creates a named radio button parented to the group and adds it to the group's layout.
QRadioButton* radio(QWidget* parent, QLayout* layout, const char* name, const QString& caption) {
    auto* r = named(new QRadioButton(caption, parent), name);
    layout->addWidget(r);
    return r;
}

} // namespace

TForm_Est_Par1::TForm_Est_Par1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Estimação de parâmetros"));
    auto* layout = new QVBoxLayout(this);
    GpB_OP_IC = named(new QGroupBox(QStringLiteral("Parâmetro"), this), "GpB_OP_IC");
    auto* p = new QVBoxLayout(GpB_OP_IC);
    Rd_Med = radio(GpB_OP_IC, p, "Rd_Med", QStringLiteral("Média"));
    Rd_P = radio(GpB_OP_IC, p, "Rd_P", QStringLiteral("Proporções (p)"));
    Rd_var = radio(GpB_OP_IC, p, "Rd_var", QStringLiteral("Variância"));
    Rd_S = radio(GpB_OP_IC, p, "Rd_S", QStringLiteral("Desvio padrão"));
    Rd_Cv = radio(GpB_OP_IC, p, "Rd_Cv", QStringLiteral("Coeficiente de variação"));
    Rd_difmed = radio(GpB_OP_IC, p, "Rd_difmed", QStringLiteral("Diferença de médias"));
    Rd_Med->setChecked(true);
    layout->addWidget(GpB_OP_IC);
    Gp_box_Dados = named(new QGroupBox(QStringLiteral("Entrada de dados"), this), "Gp_box_Dados");
    auto* d = new QVBoxLayout(Gp_box_Dados);
    Rd_Teclado = radio(Gp_box_Dados, d, "Rd_Teclado", QStringLiteral("Teclado"));
    Rd_Arq = radio(Gp_box_Dados, d, "Rd_Arq", QStringLiteral("Arquivo"));
    Rd_Teclado->setChecked(true);
    layout->addWidget(Gp_box_Dados);
    Bt_ok = makeButton(this, "Bt_ok", QStringLiteral("Ok"));
    layout->addWidget(Bt_ok);
    connect(Rd_Teclado, &QRadioButton::clicked, this, [this] { Rd_TecladoClick(); });
    connect(Rd_Arq, &QRadioButton::clicked, this, [this] { Rd_ArqClick(); });
    onClick(Bt_ok, [this] { Bt_okClick(); });
}

void TForm_Est_Par1::Rd_TecladoClick() {
    // Choosing typed data shows the parameter group again; choosing a file hides it.
    if (Rd_Teclado->isChecked()) GpB_OP_IC->setVisible(true);
    // The dialog is refitted after a group is shown or hidden, so it neither clips the controls
    // nor leaves a gap.
    fitToContents(this);
}

void TForm_Est_Par1::Rd_ArqClick() {
    if (Rd_Arq->isChecked()) GpB_OP_IC->setVisible(false);
    fitToContents(this);
}

void TForm_Est_Par1::Bt_okClick() {
    // For typed data the entry window runs modally inside the chooser. The file path is opened by
    // runEstimationRoad after the chooser closes.
    if (!Rd_Arq->isChecked()) Form_est_par2().exec();
    accept();
}

EstimatedParameter TForm_Est_Par1::parameter() const {
    if (Rd_P->isChecked()) return EstimatedParameter::Proportion;
    if (Rd_var->isChecked()) return EstimatedParameter::Variance;
    if (Rd_S->isChecked()) return EstimatedParameter::StdDev;
    if (Rd_Cv->isChecked()) return EstimatedParameter::CV;
    if (Rd_difmed->isChecked()) return EstimatedParameter::DiffMeans;
    return EstimatedParameter::Mean;
}

TForm_est_par2::TForm_est_par2(QWidget* parent)
    : SummaryEntryDialog(QStringLiteral("Estimação"), {"par1", "par2", "par3", "par4", "par5", "par6", "par7"},
                         {"Ed_par1", "Ed_par2", "Ed_Par3", "Ed_par4", "Ed_par5", "Ed_par6", "Ed_par7"}, "Bt_Ok") {
    // The base constructor takes no parent, so the parent is set afterwards; passing the current
    // flags keeps the widget a dialog window.
    if (parent) setParent(parent, windowFlags());
    // Binds the base's seven edits, first to seventh, to this form's names.
    std::tie(Ed_par1, Ed_par2, Ed_Par3, Ed_par4, Ed_par5, Ed_par6, Ed_par7) = editTuple();
    // The base's "Relatório" button serves as this form's Bt_Ok.
    Bt_Ok = reportButton;
    onClick(Bt_Cal_rel, [this] { Bt_Cal_relClick(); });
}

void TForm_est_par2::FormActivate() {
    const EstimatedParameter p = Form_Est_Par1().parameter();
    // The significance edit, which gets 0.05, is the seventh (index 6) for a difference of means
    // and the third (index 2) otherwise.
    layOutEdits(estimationEditLabels(p), p == EstimatedParameter::DiffMeans ? 6 : 2);
    startReport(estimationHeading(p));
}

void TForm_est_par2::Bt_Cal_relClick() {
    // Each calculation reads the parameter afresh from the chooser and takes the seven texts. It
    // writes into this window's report, then shows the outcome's messages in order.
    showMessages(estimateFromSummary(Form_Est_Par1().parameter(), editTexts(), report()));
}

TForm_Est_Par1& Form_Est_Par1() {
    static auto* f = new TForm_Est_Par1;
    return *f;
}

TForm_est_par2& Form_est_par2() {
    static auto* f = new TForm_est_par2;
    return *f;
}

void runEstimationRoad() {
    TForm_Est_Par1& chooser = Form_Est_Par1();
    chooser.exec();
    // The check runs after the chooser has closed, and only the file choice opens Form_Est_Par4
    // here.
    if (chooser.Rd_Arq->isChecked()) Form_Est_Par4().exec();
}

} // namespace quorel::desc
