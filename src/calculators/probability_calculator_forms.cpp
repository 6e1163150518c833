/*
 * Builds the probability calculator dialogs: a chooser, four continuous-distribution forms that
 * share the TCalcFrame layout, and binomial and Poisson forms with their own layout.
 * runCalculatorRoad stores the prompts and report in file-level pointers and then opens the
 * chooser. The chooser clears the report, writes a heading for the chosen distribution and runs
 * that form modally. Each form reads its edits as strings, passes them with the locale's decimal
 * character to a calc function that returns an Outcome, and deliver turns that Outcome into
 * messages, result text and report blocks. Every form is created on first use and kept for the
 * rest of the run.
 */
#include "calculators/probability_calculator_forms.h"

#include "numerics/report_sink.h"
#include "shell/prompts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace quorel::calc {

namespace {

// Both are set only by setCalculatorContext and stay null until then; every use checks for null,
// so with no context messages are dropped and nothing is written to a report.
Prompts* g_prompts = nullptr;
ReportSink* g_report = nullptr;

// Passed to every calc function, so input is read with the separator the user's locale expects,
// for example ',' under a pt_BR locale; '.' is used if the locale gives none.
char userDecimal() {
    const QString dp = QLocale().decimalPoint();
    return dp.isEmpty() ? '.' : dp.at(0).toLatin1();
}

std::string text(const QLineEdit* e) { return e->text().toStdString(); }

// Shows the messages, writes the result and appends the block of a computation.
void deliver(const Outcome& o, QLineEdit* result) {
    for (const auto& m : o.messages)
        if (g_prompts) g_prompts->showMessage(QString::fromStdString(m));
    if (!o.computed) return;
    if (result) result->setText(QString::fromStdString(o.result));
    if (g_report) g_report->append(o.report);
}

void showReport() {
    if (g_report) g_report->show();
}

// Busy cursor for the tables.
struct Busy {
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
};

// Replaces the window flags with a dialog that has only system-menu, minimise and close hints.
void centre(QDialog* d) {
    d->setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                      Qt::WindowCloseButtonHint);
}

// Label and edit are both parented to the dialog, which owns and deletes them.
QLineEdit* labelledEdit(QFormLayout* form, QWidget* parent, const QString& name, const QString& label) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    form->addRow(new QLabel(label, parent), e);
    return e;
}

QRadioButton* radio(QWidget* parent, QLayout* layout, const QString& name, const QString& caption) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    layout->addWidget(r);
    return r;
}

QPushButton* button(QWidget* parent, QLayout* layout, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so Enter in an edit would click one; turning
    // this off keeps Enter from firing Calcular or Sair.
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

} // namespace

// Only the pointers are stored; the prompts and report must outlive any use of the calculator
// forms.
void setCalculatorContext(Prompts* prompts, ReportSink* report) {
    g_prompts = prompts;
    g_report = report;
}

// ---- common frame -------------------------------------------------------------------------

TCalcFrame::TCalcFrame(const QString& caption, const QString& probCaption, const QString& quantCaption,
                       const QString& sairCaption) {
    setWindowTitle(caption);
    centre(this);
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Escolha a opção"), this);
    auto* boxLayout = new QVBoxLayout(box);
    RdBt_C_Prob = radio(box, boxLayout, "RdBt_C_Prob", probCaption);
    Rd_C_Q = radio(box, boxLayout, "Rd_C_Q", quantCaption);
    // Checked before the toggled connections below are made, so no handler runs during
    // construction, when value_ and prob_ are still null until a subclass calls setModeEdits.
    RdBt_C_Prob->setChecked(true);
    layout->addWidget(box);
    params_ = new QWidget(this);
    params_->setLayout(new QFormLayout);
    layout->addWidget(params_);
    auto* resForm = new QFormLayout;
    Ed_res = new QLineEdit(this);
    Ed_res->setObjectName("Ed_res");
    resForm->addRow(new QLabel(QStringLiteral("Resultados:"), this), Ed_res);
    layout->addLayout(resForm);
    auto* buttons = new QHBoxLayout;
    Bt_calcular = button(this, buttons, "Bt_calcular", QStringLiteral("Calcular"));
    Bt_sair = button(this, buttons, "Bt_sair", sairCaption);
    layout->addLayout(buttons);
    // Toggled, not clicked: the keyboard and accessibility tools change the mode as well.
    connect(RdBt_C_Prob, &QRadioButton::toggled, this, &TCalcFrame::RdBt_C_ProbClick);
    connect(Rd_C_Q, &QRadioButton::toggled, this, &TCalcFrame::Rd_C_QClick);
    connect(Bt_calcular, &QPushButton::clicked, this, &TCalcFrame::Bt_calcularClick);
    connect(Bt_sair, &QPushButton::clicked, this, &TCalcFrame::Bt_sairClick);
}

QLineEdit* TCalcFrame::addEdit(const QString& objectName, const QString& label, const QString& text,
                               QLabel** labelOut) {
    // The cast relies on the constructor having given params_ a QFormLayout; new edits are
    // appended as rows in call order.
    auto* form = static_cast<QFormLayout*>(params_->layout());
    auto* e = new QLineEdit(text, params_);
    e->setObjectName(objectName);
    auto* l = new QLabel(label, params_);
    form->addRow(l, e);
    // labelOut is optional; subclasses ask for the label only when they must hide or show it
    // later.
    if (labelOut) *labelOut = l;
    return e;
}

// Every subclass must call this before the dialog is shown, because the mode handlers dereference
// these four pointers. It hides the probability edit to match the probability radio checked in the
// constructor.
void TCalcFrame::setModeEdits(QLineEdit* value, QLabel* valueLabel, QLineEdit* prob, QLabel* probLabel) {
    value_ = value;
    valueLabel_ = valueLabel;
    prob_ = prob;
    probLabel_ = probLabel;
    prob_->setVisible(false);
    probLabel_->setVisible(false);
}

// Any state other than the quantile radio being checked counts as probability mode.
Mode TCalcFrame::mode() const { return Rd_C_Q->isChecked() ? Mode::Quantile : Mode::Probability; }

void TCalcFrame::RdBt_C_ProbClick() {
    // A switch toggles both radios, one off and one on, so each handler acts only for the radio
    // that became checked.
    if (!RdBt_C_Prob->isChecked()) return;
    prob_->setVisible(false);
    probLabel_->setVisible(false);
    value_->setVisible(true);
    valueLabel_->setVisible(true);
    value_->clear();
    // The hook runs after the visibility change, and only for an actual change of mode.
    modeChanged(Mode::Probability);
}

void TCalcFrame::Rd_C_QClick() {
    if (!Rd_C_Q->isChecked()) return;
    prob_->setVisible(true);
    probLabel_->setVisible(true);
    prob_->clear();
    value_->setVisible(false);
    valueLabel_->setVisible(false);
    modeChanged(Mode::Quantile);
}

// The subclass's compute supplies the Outcome; the result goes to the shared Ed_res edit.
void TCalcFrame::Bt_calcularClick() { deliver(compute(), Ed_res); }

void TCalcFrame::Bt_sairClick() {
    // The dialog closes first, then the report gathered in this session is shown.
    accept();
    showReport();
}

// ---- F ----------------------------------------------------------------------------------------

TForm_Calc_F::TForm_Calc_F()
    : TCalcFrame(QStringLiteral("Distribuição F"),
                 QStringLiteral("Cálculo da probabilidade (p), dado fc => P( F > fc ) = p"),
                 QStringLiteral("Cálculo dos quantis (fc), dado p => P( F > fc ) = p"),
                 QStringLiteral("Sair - Relatório")) {
    Ed_v1 = addEdit("Ed_v1", QStringLiteral("Graus de liberdade do numerador (V1): "));
    Ed_v2 = addEdit("Ed_v2", QStringLiteral("Graus de liberdade do denominador (V2): "));
    // The pattern allows only digits, so signs and separators cannot be typed; it also matches the
    // empty string, so blank degrees of freedom still reach calcF. The single validator is shared
    // by both edits and owned by the dialog.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    Ed_v1->setValidator(digits);
    Ed_v2->setValidator(digits);
    QLabel *lv, *lp;
    Ed_fc = addEdit("Ed_fc", QStringLiteral("Valor de fc, tal que P( F > fc ) = p:"), {}, &lv);
    Ed_p = addEdit("Ed_p", QStringLiteral("Valor de (p), tal que P( F > fc ) = p:"), {}, &lp);
    // fc is the value edit shown in probability mode, p the edit shown in quantile mode.
    setModeEdits(Ed_fc, lv, Ed_p, lp);
}

Outcome TForm_Calc_F::compute() {
    // Every field is passed whatever the mode, including the hidden one; calcF receives the mode
    // to choose what it uses.
    return calcF(mode(), text(Ed_v1), text(Ed_v2), text(Ed_fc), text(Ed_p), userDecimal());
}

// ---- normal -----------------------------------------------------------------------------------

TForm_Calc_Prob4::TForm_Calc_Prob4()
    : TCalcFrame(QStringLiteral("Distribuição normal"),
                 QStringLiteral("Cálculo da probabilidade (p), dado xc => P(X > xc) = p"),
                 QStringLiteral("Cálculo dos quantis (xc), dado p => P(X > xc) = p"),
                 QStringLiteral("Sair - Relatório")) {
    // The defaults, mean 0 and variance 1, start the form on the standard normal.
    Ed_med = addEdit("Ed_med", QStringLiteral("Média:"), QStringLiteral("0"));
    Ed_var = addEdit("Ed_var", QStringLiteral("Variância:"), QStringLiteral("1"));
    QLabel *lv, *lp;
    Ed_xc = addEdit("Ed_xc", QStringLiteral("Valor de xc (real):"), {}, &lv);
    Ed_p = addEdit("Ed_p", QStringLiteral("Valor de p, tal que P(X > xc)=p :"), {}, &lp);
    setModeEdits(Ed_xc, lv, Ed_p, lp);
}

Outcome TForm_Calc_Prob4::compute() {
    return calcNormal(mode(), text(Ed_med), text(Ed_var), text(Ed_xc), text(Ed_p), userDecimal());
}

// ---- t ----------------------------------------------------------------------------------------

TForm_Calc_t::TForm_Calc_t()
    : TCalcFrame(QStringLiteral("Distribuição de t"),
                 QStringLiteral("Cálculo da probabilidade (p), dado tc => P( T > tc ) = p"),
                 QStringLiteral("Cálculo dos quantis (tc), dado p => P( T > tc ) = p"),
                 QStringLiteral(" Relatório")) {
    Ed_GL = addEdit("Ed_GL", QStringLiteral("Graus de liberdade ( v > 0 ):"));
    // The noncentrality field starts at 0 and stays visible in both modes here, unlike the
    // chi-square form.
    lambda = addEdit("lambda", QStringLiteral("Parâmetro de não centralidade:"), QStringLiteral("0"));
    QLabel *lv, *lp;
    Ed_tc = addEdit("Ed_tc", QStringLiteral("Valor de tc, tal que P( T > tc ) = p:"), {}, &lv);
    Ed_pr = addEdit("Ed_pr", QStringLiteral("Valor de p, tal que P( T > tc ) = p:"), {}, &lp);
    setModeEdits(Ed_tc, lv, Ed_pr, lp);
}

Outcome TForm_Calc_t::compute() {
    return calcT(mode(), text(Ed_GL), text(lambda), text(Ed_tc), text(Ed_pr), userDecimal());
}

// ---- chi-square -------------------------------------------------------------------------------

TForm_Calc_Qui::TForm_Calc_Qui()
    : TCalcFrame(QStringLiteral("Distribuição de qui-quadrado"),
                 QStringLiteral("Cálculo da probabilidade (p), dado x2c => P( X2 > X2c ) = p"),
                 QStringLiteral("Cálculo dos quantis (x2c), dado p => P( X2 > x2c ) = p"),
                 QStringLiteral("Relatório")) {
    Ed_GL = addEdit("Ed_GL", QStringLiteral("Graus de liberdade ( v > 0 ):"));
    // The label is kept in a member so modeChanged can hide it together with the edit.
    lambda = addEdit("lambda", QStringLiteral("Parâmetro de não centralidade:"), QStringLiteral("0"), &Lambdalabel);
    Lambdalabel->setObjectName("Lambdalabel");
    QLabel *lv, *lp;
    Ed_x2c = addEdit("Ed_x2c", QStringLiteral("Valor de x2c, tal que P( X2 > x2c ) = p:"), {}, &lv);
    Ed_pr = addEdit("Ed_pr", QStringLiteral("Valor de p, tal que P( X2 > x2c ) = p:"), {}, &lp);
    setModeEdits(Ed_x2c, lv, Ed_pr, lp);
}

void TForm_Calc_Qui::modeChanged(Mode m) {
    // The noncentrality field is shown only in probability mode; hidden in quantile mode, its text
    // is still passed to calcQui. The hook is not called at construction, which matches the
    // initial probability mode, where both stay visible.
    lambda->setVisible(m == Mode::Probability);
    Lambdalabel->setVisible(m == Mode::Probability);
}

Outcome TForm_Calc_Qui::compute() {
    return calcQui(mode(), text(Ed_GL), text(lambda), text(Ed_x2c), text(Ed_pr), userDecimal());
}

// ---- binomial ---------------------------------------------------------------------------------

namespace {
Event eventOf(const QRadioButton* pi, const QRadioButton* pm) {
    // The radios are tested in order: with Rbt_PM checked, pi is false and pm is true, giving
    // Greater. The third radio is never read; AtMost follows when neither of the others is
    // checked.
    return pi->isChecked() ? Event::Equal : pm->isChecked() ? Event::Greater : Event::AtMost;
}

// Radios, result edit and the three buttons shared by the two discrete calculators.
void discreteControls(QDialog* d, QVBoxLayout* layout, const QString& boxCaption, const QString& piCaption,
                      QRadioButton*& pi, QRadioButton*& pm, QRadioButton*& pmi, QLineEdit*& result,
                      const QString& resultName, const QString& resultLabel, QPushButton*& calc,
                      const QString& calcName, QPushButton*& table, QPushButton*& sair) {
    auto* box = new QGroupBox(boxCaption, d);
    auto* bl = new QVBoxLayout(box);
    // The three radios share one group box, so Qt's auto-exclusivity keeps exactly one checked,
    // starting with P(Y = y).
    pi = radio(box, bl, "Rbt_PI", piCaption);
    pm = radio(box, bl, "Rbt_PM", QStringLiteral("P(Y > y)"));
    pmi = radio(box, bl, "Rbt_PMI", QStringLiteral("P(Y <= y)"));
    pi->setChecked(true);
    layout->addWidget(box);
    auto* rf = new QFormLayout;
    result = labelledEdit(rf, d, resultName, resultLabel);
    layout->addLayout(rf);
    auto* row = new QHBoxLayout;
    calc = button(d, row, calcName, QStringLiteral("Calcular"));
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Distribuição de probabilidade completa"), d));
    auto* row2 = new QHBoxLayout;
    // The same object names are used in both discrete forms; the widgets are reached through the
    // reference parameters, not by name.
    table = button(d, row2, "Button1", QStringLiteral("Distribuição de probabilidade"));
    sair = button(d, row2, "Btn_Sair", QStringLiteral("Relatório"));
    layout->addLayout(row2);
}
} // namespace

TForm_Dist_Bin::TForm_Dist_Bin() {
    setWindowTitle(QStringLiteral("Distribuição binomial"));
    centre(this);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Edt_n = labelledEdit(form, this, "Edt_n", QStringLiteral("Tamanho da amostra (n): "));
    Edt_y = labelledEdit(form, this, "Edt_y", QStringLiteral("Número de sucessos (y):"));
    Edt_P = labelledEdit(form, this, "Edt_P", QStringLiteral("Probabilidade de  sucessos (P):"));
    layout->addLayout(form);
    discreteControls(this, layout, QStringLiteral("Selecione o evento"), QStringLiteral("P(Y = y) "), Rbt_PI,
                     Rbt_PM, Rbt_PMI, Edit_resul, "Edit_resul", QStringLiteral("Resultados"), Btn_calc, "Btn_calc",
                     Button1, Btn_Sair);
    connect(Btn_calc, &QPushButton::clicked, this, &TForm_Dist_Bin::Btn_calcClick);
    connect(Button1, &QPushButton::clicked, this, &TForm_Dist_Bin::Button1Click);
    connect(Btn_Sair, &QPushButton::clicked, this, &TForm_Dist_Bin::Btn_SairClick);
}

// Rbt_PMI is not passed to eventOf; it is the fallback when the other two are unchecked.
void TForm_Dist_Bin::Btn_calcClick() {
    deliver(calcBinomial(eventOf(Rbt_PI, Rbt_PM), text(Edt_n), text(Edt_y), text(Edt_P), userDecimal()),
            Edit_resul);
}

// The inner block ends the busy cursor before deliver runs, so any message is shown with the
// normal cursor.
void TForm_Dist_Bin::Button1Click() {
    Outcome o;
    {
        Busy busy;
        // The question about a long table is asked with the normal cursor.
        auto ask = [] {
            // The question is asked with the normal cursor, and the wait cursor is set again
            // afterwards so the stack stays balanced with Busy's destructor.
            QApplication::restoreOverrideCursor();
            const bool yes =
                g_prompts && g_prompts->messageDlg(QStringLiteral("Tamanho de amostra muito grande. Continua assim mesmo?"),
                                                   MsgType::Confirmation, {Answer::Yes, Answer::No}) == Answer::Yes;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return yes;
        };
        // The table needs only n and P; the y edit and the event radios are not read.
        o = binomialTable(text(Edt_n), text(Edt_P), userDecimal(), ask);
    }
    deliver(o, nullptr);
    // Focus moves to the report button once the table has been appended.
    Btn_Sair->setFocus();
}

void TForm_Dist_Bin::Btn_SairClick() {
    accept();
    showReport();
}

// ---- Poisson ----------------------------------------------------------------------------------

TForm_Dist_Poi::TForm_Dist_Poi() {
    setWindowTitle(QStringLiteral("Distribuição de Poisson"));
    centre(this);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Edit_k = labelledEdit(form, this, "Edit_k", QStringLiteral("Digite a média de Poisson (k):"));
    Edit_y = labelledEdit(form, this, "Edit_y", QStringLiteral("Digite o valor de y:"));
    layout->addLayout(form);
    discreteControls(this, layout, QStringLiteral("Selecione a opção"), QStringLiteral("P(Y = y)"), Rbt_PI, Rbt_PM,
                     Rbt_PMI, Edt_Res, "Edt_Res", QStringLiteral("Resultados:"), Btn_Calc, "Btn_Calc", Button1,
                     Btn_Sair);
    connect(Btn_Calc, &QPushButton::clicked, this, &TForm_Dist_Poi::Btn_CalcClick);
    connect(Button1, &QPushButton::clicked, this, &TForm_Dist_Poi::Button1Click);
    connect(Btn_Sair, &QPushButton::clicked, this, &TForm_Dist_Poi::Btn_SairClick);
}

void TForm_Dist_Poi::Btn_CalcClick() {
    deliver(calcPoisson(eventOf(Rbt_PI, Rbt_PM), text(Edit_k), text(Edit_y), userDecimal()), Edt_Res);
}

// Same shape as the binomial table, with no confirmation callback and only k read.
void TForm_Dist_Poi::Button1Click() {
    Outcome o;
    {
        Busy busy;
        o = poissonTable(text(Edit_k), userDecimal());
    }
    deliver(o, nullptr);
    Btn_Sair->setFocus();
}

void TForm_Dist_Poi::Btn_SairClick() {
    accept();
    showReport();
}

// ---- chooser ----------------------------------------------------------------------------------

TForm_Calc_Prb::TForm_Calc_Prb() {
    setWindowTitle(QStringLiteral("Cálculo de Probabilidades"));
    centre(this);
    auto* layout = new QVBoxLayout(this);
    RG_DisCon = new QGroupBox(QStringLiteral("Selecione a distribuição de probabilidade"), this);
    RG_DisCon->setObjectName("RG_DisCon");
    auto* gl = new QVBoxLayout(RG_DisCon);
    Rbt_Bin = radio(RG_DisCon, gl, "Rbt_Bin", QStringLiteral("Distribuição Binomial"));
    Rbt_Poi = radio(RG_DisCon, gl, "Rbt_Poi", QStringLiteral("Distribuição Poisson"));
    Rbt_Norm = radio(RG_DisCon, gl, "Rbt_Norm", QStringLiteral("Distribuição normal"));
    Rbt_t = radio(RG_DisCon, gl, "Rbt_t", QStringLiteral("Distribuição t de Student"));
    Rbt_X2 = radio(RG_DisCon, gl, "Rbt_X2", QStringLiteral("Distribuição qui-quadrado"));
    Rbt_F = radio(RG_DisCon, gl, "Rbt_F", QStringLiteral("Distribuição F"));
    Rbt_Bin->setChecked(true);
    layout->addWidget(RG_DisCon);
    BitBtn_OK = new QPushButton(QStringLiteral("Ok"), this);
    BitBtn_OK->setObjectName("BitBtn_OK");
    layout->addWidget(BitBtn_OK);
    connect(BitBtn_OK, &QPushButton::clicked, this, &TForm_Calc_Prb::BitBtn_OKClick);
}

void TForm_Calc_Prb::BitBtn_OKClick() {
    struct Choice { QRadioButton* radio; const char* heading; QDialog* (*form)(); };
    // Each entry pairs a radio with its report heading and a captureless lambda that converts to
    // the function pointer and returns the lazily created form.
    const Choice choices[] = {
        {Rbt_Bin, "Cálculo de probabilidade para a Binomial", [] { return static_cast<QDialog*>(&Form_Dist_Bin()); }},
        {Rbt_Poi, "Cálculo de probabilidade para a Poisson", [] { return static_cast<QDialog*>(&Form_Dist_Poi()); }},
        {Rbt_Norm, "Cálculo de probabilidade para a Normal", [] { return static_cast<QDialog*>(&Form_Calc_Prob4()); }},
        {Rbt_t, "Cálculo de probabilidade para a distribuição de t", [] { return static_cast<QDialog*>(&Form_Calc_t()); }},
        {Rbt_X2, "Cálculo de probabilidade para qui-quadrado", [] { return static_cast<QDialog*>(&Form_Calc_Qui()); }},
        {Rbt_F, "Cálculo de probabilidade para a distribuição F", [] { return static_cast<QDialog*>(&Form_Calc_F()); }},
    };
    // Clearing here means each visit to the chooser starts a fresh report.
    if (g_report) g_report->clear();
    for (const auto& c : choices) {
        // Only the first checked radio runs its form; auto-exclusivity in the group box makes that
        // the only checked one.
        if (!c.radio->isChecked()) continue;
        // The heading ends with CRLF so the form's blocks start on the next line.
        if (g_report) g_report->append(std::string(c.heading) + "\r\n");
        c.form()->exec();
        break;
    }
    // The chooser closes only after the chosen form's modal loop returns.
    accept();
}

void runCalculatorRoad(Prompts& prompts, ReportSink& report) {
    // The context is set before any form can call deliver or showReport.
    setCalculatorContext(&prompts, &report);
    Form_Calc_Prb().exec();
}

// Each form is a heap object held by a function-local static, created on first call and never
// deleted, so its field values persist between uses.
TForm_Calc_Prb& Form_Calc_Prb() { static auto* f = new TForm_Calc_Prb; return *f; }
TForm_Calc_F& Form_Calc_F() { static auto* f = new TForm_Calc_F; return *f; }
TForm_Calc_Prob4& Form_Calc_Prob4() { static auto* f = new TForm_Calc_Prob4; return *f; }
TForm_Calc_t& Form_Calc_t() { static auto* f = new TForm_Calc_t; return *f; }
TForm_Calc_Qui& Form_Calc_Qui() { static auto* f = new TForm_Calc_Qui; return *f; }
TForm_Dist_Bin& Form_Dist_Bin() { static auto* f = new TForm_Dist_Bin; return *f; }
TForm_Dist_Poi& Form_Dist_Poi() { static auto* f = new TForm_Dist_Poi; return *f; }

} // namespace quorel::calc
