/*
 * Runs the hypothesis-test road in two modal windows that share one chosen parameter. The
 * chooser's OK opens the entry window. Each time the entry window activates, it asks the chooser
 * for the parameter and uses it to relabel the hypothesis field, lay out the edits and start the
 * report heading. Its "Calcular" passes that same parameter, the edit texts and the typed
 * hypothesis to testFromSummary, which writes into the report, and shows the messages it returns.
 * Both windows are built once, on first use.
 */
#include "windows/descriptive/summary_tests_form.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorel::desc {

TForm_Teste_Hipo1::TForm_Teste_Hipo1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Decisão estatística"));
    auto* layout = new QVBoxLayout(this);
    GpB_OP_IC = named(new QGroupBox(QStringLiteral("Parâmetro"), this), "GpB_OP_IC");
    auto* g = new QVBoxLayout(GpB_OP_IC);
    auto radio = [&](const char* name, const QString& caption) {
        auto* r = named(new QRadioButton(caption, GpB_OP_IC), name);
        g->addWidget(r);
        return r;
    };
    Rd_Med = radio("Rd_Med", QStringLiteral("Média"));
    Rd_P = radio("Rd_P", QStringLiteral("Proporções (p)"));
    Rd_var = radio("Rd_var", QStringLiteral("Variância"));
    Rd_difmed = radio("Rd_difmed", QStringLiteral("Diferença de médias"));
    // Mean starts checked, so the first entry window already has a parameter to lay out.
    Rd_Med->setChecked(true);
    layout->addWidget(GpB_OP_IC);
    Bt_Sair_H = makeButton(this, "Bt_Sair_H", QStringLiteral("OK"));
    layout->addWidget(Bt_Sair_H);
    onClick(Bt_Sair_H, [this] { Bt_Sair_HClick(); });
}

void TForm_Teste_Hipo1::Bt_Sair_HClick() {
    // Runs modally while the chooser is still open. The entry window reads the chooser's radios on
    // activation and on "Calcular", so they must keep their state until it closes.
    Form_Teste_Hipo2().exec();
    accept();
}

TestedParameter TForm_Teste_Hipo1::parameter() const {
    if (Rd_P->isChecked()) return TestedParameter::Proportion;
    if (Rd_var->isChecked()) return TestedParameter::Variance;
    if (Rd_difmed->isChecked()) return TestedParameter::DiffMeans;
    // Mean is also the answer when none of the other three radios is checked.
    return TestedParameter::Mean;
}

TForm_Teste_Hipo2::TForm_Teste_Hipo2(QWidget* parent)
    : SummaryEntryDialog(QStringLiteral("Testes de hipóteses"), {"No1", "No2", "No3", "No4", "No5", "No6", "No7"},
                         {"P1", "P2", "P3", "P4", "P5", "P6", "P7"}, "Bt_OK") {
    // The base constructor takes no parent, so one given here is attached afterwards, keeping the
    // current window flags.
    if (parent) setParent(parent, windowFlags());
    std::tie(P1, P2, P3, P4, P5, P6, P7) = editTuple();
    label(6)->setText(QStringLiteral("Nível de significância:"));
    // The seventh edit holds the significance level and starts at 0.05.
    P7->setText(QStringLiteral("0.05"));
    Lb_Hip = named(new QLabel(QString::fromStdString(hypothesisLabel(TestedParameter::Mean)), extraArea()), "Lb_Hip");
    Ed_Hip = named(new QLineEdit(extraArea()), "Ed_Hip");
    static_cast<QFormLayout*>(extraArea()->layout())->addRow(Lb_Hip, Ed_Hip);
    Bt_OK = reportButton;
    onClick(Bt_Cal_rel, [this] { Bt_Cal_relClick(); });
}

void TForm_Teste_Hipo2::FormActivate() {
    const TestedParameter p = Form_Teste_Hipo1().parameter();
    Lb_Hip->setText(QString::fromStdString(hypothesisLabel(p)));
    // Passes 6 to layOutEdits for a difference of means and 2 for every other parameter.
    layOutEdits(testEditLabels(p), p == TestedParameter::DiffMeans ? 6 : 2);
    startReport(testHeading(p));
}

void TForm_Teste_Hipo2::Bt_Cal_relClick() {
    showMessages(testFromSummary(Form_Teste_Hipo1().parameter(), editTexts(), Ed_Hip->text().toStdString(),
                                 report()));
}

TForm_Teste_Hipo1& Form_Teste_Hipo1() {
    // Created without a parent on first use and never deleted, so the chooser's state lasts for
    // the whole run.
    static auto* f = new TForm_Teste_Hipo1;
    return *f;
}

TForm_Teste_Hipo2& Form_Teste_Hipo2() {
    static auto* f = new TForm_Teste_Hipo2;
    return *f;
}

void runHypothesisTestsRoad() { Form_Teste_Hipo1().exec(); }

} // namespace quorel::desc
