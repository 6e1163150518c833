#include "descriptive/descriptive_table_forms.h"

#include "descriptive/frequency_distribution.h"
#include "descriptive/histogram_window.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/app.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"
#include "shell/dialog_fit.h"
#include "shell/graph_form.h"
#include "shell/prompts.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace quorel::desc {

namespace {

template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A button whose click closes the dialog with modal result 1.
QPushButton* closeButton(QDialog* d, const char* name) {
    auto* b = named(new QPushButton(QStringLiteral("Finalizar"), d), name);
    QObject::connect(b, &QPushButton::clicked, d, [d] { d->done(1); });
    return b;
}

// Runs a handler inside the command guard.
template <typename F> void guarded(QObject* owner, QAbstractButton* b, F f) {
    QObject::connect(b, &QAbstractButton::clicked, owner, [f] { runCommand(f); });
}

long double typedNumber(const QString& text, long double fallback) {
    long double v = 0;
    return parseTyped(text.toStdString(), v) ? v : fallback;
}

// Names of the typed fields, as their messages name them.
const QString kCampoM0 = QStringLiteral("m0");
const QString kCampoClasses = QStringLiteral("Número de classes");
const QString kCampoObsInicial = QStringLiteral("Observação inicial");
const QString kCampoObsFinal = QStringLiteral("Observação final");
const QString kCampoAlpha = QStringLiteral("Alpha");
const QString kCampoDecimais = QStringLiteral("Número de casas decimais do resultado");

} // namespace

// ---------------------------------------------------------------------------------------------

TPct_opt::TPct_opt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Pct_opt"));
    setWindowTitle(QStringLiteral("Opções do método de percentis"));
    auto* methods = named(new QGroupBox(QStringLiteral("Opções"), this), "GroupBox1");
    auto* ml = new QVBoxLayout(methods);
    Metodo_1 = named(new QRadioButton(QStringLiteral("Método 1 - média ponderada X(np)"), methods), "Metodo_1");
    Metodo_2 = named(new QRadioButton(QStringLiteral("Método 2 - Observação mais próxima de X(np)"), methods), "Metodo_2");
    Metodo_3 = named(new QRadioButton(QStringLiteral("Método 3 - distribuição empírica"), methods), "Metodo_3");
    Metodo_4 = named(new QRadioButton(QStringLiteral("Método 4 - média ponderada de X((n+1)p)"), methods), "Metodo_4");
    Metodo_5 = named(new QRadioButton(QStringLiteral("Método 5 - distribuição empírica com ponderamento"), methods), "Metodo_5");
    for (auto* r : {Metodo_1, Metodo_2, Metodo_3, Metodo_4, Metodo_5}) ml->addWidget(r);
    Metodo_1->setChecked(true);
    auto* steps = named(new QGroupBox(QStringLiteral("Escolha o número de percentis"), this), "GroupBox2");
    auto* sl = new QVBoxLayout(steps);
    de5 = named(new QRadioButton(QStringLiteral("De 5 em 5%"), steps), "de5");
    de25 = named(new QRadioButton(QStringLiteral("De 2,5 em 2,5%"), steps), "de25");
    de1 = named(new QRadioButton(QStringLiteral("De 1 em 1%"), steps), "de1");
    for (auto* r : {de5, de25, de1}) sl->addWidget(r);
    de5->setChecked(true);
    Finalizar = closeButton(this, "Finalizar");
    auto* l = new QVBoxLayout(this);
    l->addWidget(methods);
    l->addWidget(steps);
    l->addWidget(Finalizar);
}

PercentileMethod TPct_opt::method() const {
    if (Metodo_2->isChecked()) return PercentileMethod::NearestNp;
    if (Metodo_3->isChecked()) return PercentileMethod::Empirical;
    if (Metodo_4->isChecked()) return PercentileMethod::WeightedN1p;
    if (Metodo_5->isChecked()) return PercentileMethod::EmpiricalAveraged;
    return PercentileMethod::WeightedNp;
}

int TPct_opt::rows() const { return de1->isChecked() ? 100 : de25->isChecked() ? 40 : 20; }

// ---------------------------------------------------------------------------------------------

TTestMu_Mu0::TTestMu_Mu0(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TestMu_Mu0"));
    setWindowTitle(QStringLiteral("Teste de hipótese H0: M = m0"));
    Teste_t = named(new QCheckBox(QStringLiteral("Teste t (supondo normalidade)"), this), "Teste_t");
    Teste_W = named(new QCheckBox(QStringLiteral("Teste de postos com sinais de Wilcoxon"), this), "Teste_W");
    Teste_Sinal = named(new QCheckBox(QStringLiteral("Teste do Sinal (teste binomial)"), this), "Teste_Sinal");
    auto* label = named(new QLabel(QStringLiteral("H0: M = m0 (escreva o valor de m0):"), this), "Label1");
    MoEd = named(new QLineEdit(QStringLiteral("0"), this), "MoEd");
    auto* h1 = named(new QGroupBox(QStringLiteral("Hipótese alternativa"), this), "GroupBox1");
    auto* hl = new QVBoxLayout(h1);
    Bilateral = named(new QRadioButton(QStringLiteral("H1: m <> m0"), h1), "Bilateral");
    unimaior = named(new QRadioButton(QStringLiteral("H1: m  >  m0"), h1), "unimaior");
    unimenor = named(new QRadioButton(QStringLiteral("H1: m  < m0"), h1), "unimenor");
    for (auto* r : {Bilateral, unimaior, unimenor}) hl->addWidget(r);
    Bilateral->setChecked(true);
    Button1 = closeButton(this, "Button1");
    auto* l = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{Teste_t, Teste_W, Teste_Sinal, label, MoEd, h1, Button1})
        l->addWidget(w);
}

Alternative TTestMu_Mu0::alternative() const {
    return unimaior->isChecked() ? Alternative::Greater : unimenor->isChecked() ? Alternative::Less : Alternative::TwoSided;
}

bool TTestMu_Mu0::Button1Click() {
    const std::optional<long double> v = quorel::typedNumber(MoEd->text(), kCampoM0);
    if (!v) return false;
    m0 = *v;
    return true;
}

// However the dialog is closed, the value of m0 shown is the one the tests use: a text that is
// not a number keeps the dialog open.
void TTestMu_Mu0::done(int r) {
    bool read = false;
    runCommand([&] { read = Button1Click(); });
    if (!read) {
        MoEd->setFocus();
        MoEd->selectAll();
        return;
    }
    QDialog::done(r);
}

// ---------------------------------------------------------------------------------------------

TDist_Freq::TDist_Freq(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Dist_Freq"));
    setWindowTitle(QStringLiteral("Distibruição freqüências"));
    auto* methods = named(new QGroupBox(QStringLiteral("Escolha o método"), this), "GroupBox1");
    auto* ml = new QVBoxLayout(methods);
    MEMP = named(new QRadioButton(QStringLiteral("Método empírico"), methods), "MEMP");
    Scott = named(new QRadioButton(QStringLiteral("Método de Scott (1979) - Biometrics"), methods), "Scott");
    K_manual = named(new QRadioButton(QStringLiteral("Determinar o número de classes manualmente"), methods), "K_manual");
    for (auto* r : {MEMP, Scott, K_manual}) ml->addWidget(r);
    MEMP->setChecked(true);
    auto* plot = named(new QGroupBox(QStringLiteral("Plotar a normal"), this), "GroupBox2");
    auto* pl = new QVBoxLayout(plot);
    Normal = named(new QCheckBox(QStringLiteral("Distribuição Normal"), plot), "Normal");
    pl->addWidget(Normal);
    Finalizar = closeButton(this, "Finalizar");
    auto* l = new QVBoxLayout(this);
    l->addWidget(methods);
    l->addWidget(plot);
    l->addWidget(Finalizar);
    guarded(this, K_manual, [this] { K_manualClick(); });
}

ClassRule TDist_Freq::rule() const {
    return K_manual->isChecked() ? ClassRule::Manual : Scott->isChecked() ? ClassRule::Scott : ClassRule::Empirical;
}

void TDist_Freq::showEvent(QShowEvent* e) {
    MEMP->setChecked(true);
    QDialog::showEvent(e);
}

void TDist_Freq::K_manualClick() {
    if (!K_manual->isChecked()) return;
    const std::optional<QString> answer =
        prompts().inputBox(kCampoClasses, QStringLiteral("k : número de classes"), QStringLiteral("0"));
    // Cancelled, the box leaves "0"; a text that is not a number is said. Either way the
    // empirical rule is taken again.
    const std::optional<long double> k = answer ? quorel::typedNumber(*answer, kCampoClasses) : 0.0L;
    k_classes = k.value_or(0);
    if (k_classes <= 1) {
        MEMP->setChecked(true);
    } else if (k_classes > kMaxClasses) {
        prompts().showMessage(QStringLiteral("O número de classes deve ser no máximo %1.").arg(kMaxClasses));
        MEMP->setChecked(true);
    }
}

// ---------------------------------------------------------------------------------------------

TEscolhaVar::TEscolhaVar(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EscolhaVar"));
    setWindowTitle(QStringLiteral("Escolha a variável para fazer análise pelos seus níveis"));
    Label1 = named(new QLabel(QStringLiteral("Escolha a variável classificatória (a análise é feita em cada nível dela):"), this),
                   "Label1");
    ByVar = named(new QComboBox(this), "ByVar");
    // The whole name of every field shows.
    ByVar->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Finalizar = closeButton(this, "Finalizar");
    auto* l = new QVBoxLayout(this);
    l->addWidget(Label1);
    l->addWidget(ByVar);
    l->addWidget(Finalizar, 0, Qt::AlignRight);
}

void TEscolhaVar::FormActivate() {
    ByVar->clear();
    const DataTable& t = table1();
    if (t.active())
        for (const FieldDef& f : t.fieldDefs()) ByVar->addItem(f.name);
    ByVar->setCurrentIndex(ByVar->count() > 0 ? 0 : -1);
}

void TEscolhaVar::showEvent(QShowEvent* e) {
    FormActivate();
    QDialog::showEvent(e);
    fitToContents(this);
}

// ---------------------------------------------------------------------------------------------

TObsSel::TObsSel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ObsSel"));
    setWindowTitle(QStringLiteral("Selecione as observações inicial e final"));
    ObsI = named(new QLineEdit(QStringLiteral("1"), this), "ObsI");
    ObsF = named(new QLineEdit(QStringLiteral("2"), this), "ObsF");
    Finalizar = closeButton(this, "Finalizar");
    auto* l = new QVBoxLayout(this);
    l->addWidget(named(new QLabel(QStringLiteral("Observação inicial:"), this), "Label1"));
    l->addWidget(ObsI);
    l->addWidget(named(new QLabel(QStringLiteral("Observação final:"), this), "Label2"));
    l->addWidget(ObsF);
    l->addWidget(Finalizar);
}

void TObsSel::FormActivate() {
    ObsI->setText(QStringLiteral("1"));
    const DataTable& t = table1();
    ObsF->setText(t.active() ? QString::number(t.recordCount()) : QStringLiteral("1"));
}

void TObsSel::showEvent(QShowEvent* e) {
    FormActivate();
    QDialog::showEvent(e);
}

bool TObsSel::FinalizarClick() {
    const std::optional<long double> first = quorel::typedNumber(ObsI->text(), kCampoObsInicial);
    if (!first) return false;
    const std::optional<long double> last = quorel::typedNumber(ObsF->text(), kCampoObsFinal);
    if (!last) return false;
    obs_ini = *first;
    obs_fim = *last;
    const DataTable& t = table1();
    if (!t.active()) return true;
    const long double n = t.recordCount();
    if (obs_ini < 1 || obs_ini > n) obs_ini = 1;
    if (obs_fim < 1 || obs_fim > n) obs_fim = n;
    if (obs_fim < obs_ini) {
        obs_ini = 1;
        obs_fim = n;
    }
    return true;
}

// However the dialog is closed, the range shown is the range analysed: a value that is not a
// number keeps the dialog open.
void TObsSel::done(int r) {
    bool read = false;
    runCommand([&] { read = FinalizarClick(); });
    if (!read) return;
    QDialog::done(r);
}

// ---------------------------------------------------------------------------------------------

TProcDesc::TProcDesc(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ProcDesc"));
    setWindowTitle(QStringLiteral("Estatísticas descritivas"));
    AbrArq = named(new QPushButton(QStringLiteral("Abrir arquivo"), this), "AbrArq");
    LstVarArq = named(new QListWidget(this), "LstVarArq");
    LstVarArq->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* hint = named(new QLabel(QStringLiteral("Utilize o CTRL ou Shift para selecionar as variáveis"), this), "Label1");
    GroupBox1 = named(new QGroupBox(QStringLiteral("Opções"), this), "GroupBox1");
    auto* ol = new QVBoxLayout(GroupBox1);
    HistPolig = named(new QCheckBox(QStringLiteral("Histograma e polígono de freqüências"), GroupBox1), "HistPolig");
    TesteNormal = named(new QCheckBox(QStringLiteral("Teste de normalidade"), GroupBox1), "TesteNormal");
    Percentis = named(new QCheckBox(QStringLiteral("Percentis"), GroupBox1), "Percentis");
    TesteMuHo = named(new QCheckBox(QStringLiteral("Teste de hipótese para média"), GroupBox1), "TesteMuHo");
    DistFreq = named(new QCheckBox(QStringLiteral("Distribuição de frequências"), GroupBox1), "DistFreq");
    for (auto* c : {HistPolig, TesteNormal, Percentis, TesteMuHo, DistFreq}) ol->addWidget(c);
    AlphaC = named(new QLabel(QStringLiteral("Alpha:"), this), "AlphaC");
    EdAlpha = named(new QLineEdit(QStringLiteral("0.05"), this), "EdAlpha");
    Label2 = named(new QLabel(QStringLiteral("Número de casas decimais do resultado:"), this), "Label2");
    Edit1 = named(new QLineEdit(QStringLiteral("12"), this), "Edit1");
    RadioGroup1 = named(new QGroupBox(QStringLiteral("Escolha a opção apropriada (não necessário)"), this), "RadioGroup1");
    auto* rl = new QVBoxLayout(RadioGroup1);
    ByVariavel = named(new QRadioButton(QStringLiteral("Marque aqui para escolher variável (por variável)"), RadioGroup1),
                       "ByVariavel");
    ObsSelecionadas = named(new QRadioButton(QStringLiteral("Observações selecionadas"), RadioGroup1), "ObsSelecionadas");
    rl->addWidget(ByVariavel);
    rl->addWidget(ObsSelecionadas);
    Analisar = named(new QPushButton(QStringLiteral("Analisar"), this), "Analisar");
    Finalizar = closeButton(this, "Finalizar");

    auto* left = new QVBoxLayout;
    left->addWidget(AbrArq);
    left->addWidget(LstVarArq);
    left->addWidget(hint);
    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox1);
    auto* alpha = new QHBoxLayout;
    alpha->addWidget(AlphaC);
    alpha->addWidget(EdAlpha);
    right->addLayout(alpha);
    auto* decimals = new QHBoxLayout;
    decimals->addWidget(Label2);
    decimals->addWidget(Edit1);
    right->addLayout(decimals);
    right->addWidget(RadioGroup1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Analisar);
    buttons->addWidget(Finalizar);
    right->addLayout(buttons);
    auto* l = new QHBoxLayout(this);
    l->addLayout(left);
    l->addLayout(right);

    setHistogramWindow(showHistogramWindow);
    guarded(this, AbrArq, [this] { AbrArqClick(); });
    guarded(this, Percentis, [this] { PercentisClick(); });
    guarded(this, TesteMuHo, [this] { TesteMuHoClick(); });
    guarded(this, DistFreq, [this] { DistFreqClick(); });
    guarded(this, HistPolig, [this] { HistPoligClick(); });
    guarded(this, ByVariavel, [this] { ByVariavelClick(); });
    guarded(this, ObsSelecionadas, [this] { ObsSelecionadasClick(); });
    guarded(this, Analisar, [this] { AnalisarClick(); });
}

void TProcDesc::setHistogramWindow(ShowHistogram show) {
    histogramWindow = std::move(show);
    HistPolig->setEnabled(static_cast<bool>(histogramWindow));
    if (!histogramWindow) HistPolig->setChecked(false);
}

void TProcDesc::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) cont_relat = 0;
    QDialog::changeEvent(e);
}

void TProcDesc::AbrArqClick() {
    // A modified table is offered for saving before it is replaced; Cancelar there, or no file
    // chosen, keeps everything as it was.
    if (!GraphForm().OpenTable()) return;
    roadReport().clear();
    LstVarArq->clear();
    DataTable& t = table1();
    for (const FieldDef& f : t.fieldDefs()) LstVarArq->addItem(f.name);
    t.last();
    activateWindow();
}

void TProcDesc::PercentisClick() {
    if (Percentis->isChecked()) Pct_opt().exec();
}

void TProcDesc::TesteMuHoClick() {
    if (TesteMuHo->isChecked()) TestMu_Mu0().exec();
}

void TProcDesc::DistFreqClick() {
    if (DistFreq->isChecked() && !HistPolig->isChecked()) Dist_Freq().exec();
}

void TProcDesc::HistPoligClick() {
    if (HistPolig->isChecked() && !DistFreq->isChecked()) Dist_Freq().exec();
}

void TProcDesc::ByVariavelClick() { EscolhaVar().exec(); }

void TProcDesc::ObsSelecionadasClick() { ObsSel().exec(); }

DescriptiveRun TProcDesc::currentRun() const {
    DescriptiveRun run;
    DescriptiveOptions& o = run.options;
    long long d = 0;
    o.decimals = parseTypedInteger(Edit1->text().trimmed().toStdString(), d) && d >= 0 && d < 20 ? static_cast<int>(d) : 12;
    o.alfa = typedNumber(EdAlpha->text(), 0.05L);
    if (o.alfa < 0 || o.alfa > 0.5L) o.alfa = 0.05L;

    o.percentiles = Percentis->isChecked();
    o.percentileMethod = Pct_opt().method();
    o.percentileRows = Pct_opt().rows();
    o.normality = TesteNormal->isChecked();
    const TTestMu_Mu0& mu = TestMu_Mu0();
    o.meanTests = TesteMuHo->isChecked();
    o.tTest = mu.Teste_t->isChecked();
    o.signTest = mu.Teste_Sinal->isChecked();
    o.wilcoxon = mu.Teste_W->isChecked();
    o.m0 = mu.m0;
    o.alternative = mu.alternative();
    const TDist_Freq& fq = Dist_Freq();
    o.frequencyTable = DistFreq->isChecked();
    o.histogram = HistPolig->isChecked();
    o.classRule = fq.rule();
    o.manualClasses = fq.k_classes;
    o.normalCurve = fq.Normal->isChecked();

    for (int i = 0; i < LstVarArq->count(); ++i)
        if (LstVarArq->item(i)->isSelected()) run.fields.push_back(i);
    run.byLevels = ByVariavel->isChecked();
    run.classField = EscolhaVar().ByVar->currentIndex();
    const DataTable& t = table1();
    if (ObsSelecionadas->isChecked()) {
        run.firstObs = ObsSel().obs_ini;
        run.lastObs = ObsSel().obs_fim;
    } else {
        run.firstObs = 1;
        run.lastObs = t.recordCount();
    }
    return run;
}

bool TProcDesc::typedOptionsReadable() const {
    return typedWholeNumber(Edit1->text(), kCampoDecimais) && quorel::typedNumber(EdAlpha->text(), kCampoAlpha);
}

void TProcDesc::AnalisarClick() {
    // Decimals and alpha outside their ranges take their defaults; texts that are no numbers are said.
    if (!typedOptionsReadable()) return;
    const DescriptiveRun run = currentRun();
    roadReport().clear();
    StringReportSink report;
    {
        BusyCursor busy;
        // The histogram window is used with the ordinary cursor.
        ShowHistogram show;
        if (histogramWindow)
            show = [this](const HistogramInput& in) {
                QApplication::setOverrideCursor(Qt::ArrowCursor);
                struct Restore {
                    ~Restore() { QApplication::restoreOverrideCursor(); }
                } restore;
                histogramWindow(in);
            };
        runDescriptiveTable(table1(), run, report, prompts(), show);
    }
    ++cont_relat;
    TFormNotaRich& w = newExtraReportWindow(nullptr);
    w.setCaption("Relatório " + std::to_string(cont_relat));
    w.clear();
    w.setFont("Courier New", 8);
    w.append(report.text());
    w.show();
}

// ---------------------------------------------------------------------------------------------

namespace {

// The one instance of a dialog, created on first use and kept for the whole run.
template <typename D> D& single() {
    static D* d = new D;
    return *d;
}

} // namespace

TPct_opt& Pct_opt() { return single<TPct_opt>(); }
TTestMu_Mu0& TestMu_Mu0() { return single<TTestMu_Mu0>(); }
TDist_Freq& Dist_Freq() { return single<TDist_Freq>(); }
TEscolhaVar& EscolhaVar() { return single<TEscolhaVar>(); }
TObsSel& ObsSel() { return single<TObsSel>(); }
TProcDesc& ProcDesc() { return single<TProcDesc>(); }

void runDescriptiveTableRoad() { ProcDesc().exec(); }

} // namespace quorel::desc
