/*
 * Builds and drives the two kernel density dialogs: the file-and-field chooser that starts an
 * analysis, and the dialog that picks the kernel and the bandwidth rule. An analysis runs from
 * Button3Click. The chosen field is checked and loaded into the shared KernelSettings, the kernel
 * dialog sets Kern_Tipo and Kern_Regra, the plot window estimates and is shown modally, and a
 * report may follow. Opening a file fills this form's combo and the plot window's combo with the
 * same names in the same order, so the two stay matched by index. Both dialogs are created on
 * first use and kept for the run.
 */
#include "regression/kernel_density_forms.h"

#include "numerics/report_sink.h"
#include "regression/kernel_density.h"
#include "regression/kernel_plot_window.h"
#include "shell/app.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"
#include "shell/graph_form.h"
#include "shell/prompts.h"
#include "shell/report_preparation.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorel::regression {

QPushButton* kernButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = kernNamed(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

int kernChosenField(int comboIndex, const QString& comboText)
{
    const DataTable& table = table1();
    if (!table.active() || comboIndex < 0 || comboIndex >= table.fieldCount()) return -1;
    // The name check catches a combo still listing another table's fields: an index in range that
    // names a different field gives -1.
    return table.field(comboIndex).name == comboText ? comboIndex : -1;
}

int kernUsableField(const QComboBox* combo)
{
    const int f = kernChosenField(combo->currentIndex(), combo->currentText());
    if (f < 0) {
        prompts().showMessage(QString::fromUtf8(kKernNoVariable));
        return -1;
    }
    if (isTextKind(table1().field(f).kind)) {
        prompts().showMessage(QString::fromUtf8(kKernTextField));
        return -1;
    }
    return f;
}

bool kernLoadChosenField(const QComboBox* combo)
{
    const int f = kernUsableField(combo);
    if (f < 0) return false;
    const DataTable& table = table1();
    // Loads into a copy, so a field without values leaves the shared settings and the previously
    // loaded data untouched; only a successful load is moved in.
    KernelSettings loaded = kernSettings();
    // The result is not checked, because kernUsableField has already refused text fields, the only
    // case that makes it false.
    kernLoadField(loaded, table, f);
    if (loaded.Kern_N == 0) {
        prompts().showMessage(QString::fromUtf8(kKernNoValues));
        return false;
    }
    kernSettings() = std::move(loaded);
    return true;
}

TH_K_F::TH_K_F(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("H_K_F"));
    setWindowTitle(QStringLiteral("Escolha o Kernel e a opção de h (parâmetro de suavização)"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    RB_uniform = kernNamed(new QRadioButton(QStringLiteral("K(u)=0,5* I ( |u| <= 1)  - Uniforme"), this), "RB_uniform");
    RB_triangular = kernNamed(new QRadioButton(QStringLiteral("K(u)=( 1 - |u| ) * I ( |u| <= 1)  - Triangular"), this),
                          "RB_triangular");
    RB_Epa = kernNamed(new QRadioButton(QStringLiteral("K(u)=3*( 1 - u*u )/4 * I ( |u| <= 1)  - Epanechnikov"), this),
                   "RB_Epa");
    Rd_Quartica = kernNamed(new QRadioButton(QStringLiteral("K(u)=15*[( 1 - u^2 )^2]/16 * I ( |u| <= 1)  - Quártica"), this),
                        "Rd_Quartica");
    Rd_normal = kernNamed(new QRadioButton(QStringLiteral("K(u)=1/sqrt(2*Pi)*exp( - u^2 /2) - Gaussiana"), this), "Rd_normal");
    GroupBox1 = kernNamed(new QGroupBox(QStringLiteral("Parâmetro de suavização (h)"), this), "GroupBox1");
    RB_Hopt = kernNamed(new QRadioButton(QStringLiteral("h1=(24*sqrt(Pi)/n)^(1/3)"), GroupBox1), "RB_Hopt");
    RB_hg = kernNamed(new QRadioButton(QStringLiteral("h2=1,06*S*n^(-1/5)"), GroupBox1), "RB_hg");
    RB_Hq = kernNamed(new QRadioButton(QStringLiteral("h3=2,62*1,06*S*n^(-1/5)"), GroupBox1), "RB_Hq");
    Rb_Hg_2 = kernNamed(new QRadioButton(QStringLiteral("h4=0,79*R*n^(-1/5)"), GroupBox1), "Rb_Hg_2");
    Button1 = kernButton(this, "Button1", QStringLiteral("Ok"));
    // The defaults are the Gaussian kernel and rule 2, the same values Button3Click sets before
    // opening this dialog.
    Rd_normal->setChecked(true);
    RB_hg->setChecked(true);

    // The five kernel radios form one exclusive group; the four rule radios are exclusive among
    // themselves as children of GroupBox1.
    auto* kernels = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(this);
    for (QRadioButton* r : {RB_uniform, RB_triangular, RB_Epa, Rd_Quartica, Rd_normal}) {
        kernels->addButton(r);
        layout->addWidget(r);
    }
    auto* rules = new QVBoxLayout(GroupBox1);
    for (QRadioButton* r : {RB_Hopt, RB_hg, RB_Hq, Rb_Hg_2}) rules->addWidget(r);
    layout->addWidget(GroupBox1);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, [this] { runCommand([this] { Button1Click(); }); });
}

void TH_K_F::Button1Click()
{
    KernelSettings& s = kernSettings();
    const std::pair<QRadioButton*, std::int32_t> kernels[] = {
        {RB_uniform, KernelUniform}, {RB_triangular, KernelTriangular}, {RB_Epa, KernelEpanechnikov},
        {Rd_Quartica, KernelQuartic}, {Rd_normal, KernelGaussian}};
    // No radio here gives rule 5 (typed h), which is chosen only from the plot window. If no radio
    // of a group were checked, the earlier code would stay.
    for (const auto& [radio, code] : kernels)
        if (radio->isChecked()) {
            s.Kern_Tipo = code;
            break;
        }
    const std::pair<QRadioButton*, std::int32_t> rules[] = {
        {RB_Hopt, BandwidthOptimal}, {RB_hg, BandwidthNormal}, {RB_Hq, BandwidthWide}, {Rb_Hg_2, BandwidthQuartiles}};
    for (const auto& [radio, code] : rules)
        if (radio->isChecked()) {
            s.Kern_Regra = code;
            break;
        }
    accept();
}

TKern_form1::TKern_form1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Kern_form1"));
    setWindowTitle(QStringLiteral("Estimador kernel de densidades"));
    Label1 = kernNamed(new QLabel(QStringLiteral("Escolha uma variável no arquivo, e tecle em analisar:"), this), "Label1");
    VarArq = kernNamed(new QComboBox(this), "VarArq");
    Label2 = kernNamed(new QLabel(QStringLiteral("Variável do tipo:"), this), "Label2");
    Label3 = kernNamed(new QLabel(this), "Label3");
    Button2 = kernButton(this, "Button2", QStringLiteral("Abrir arquivo"));
    Button3 = kernButton(this, "Button3", QStringLiteral("Analisar"));
    Button1 = kernButton(this, "Button1", QStringLiteral("Finalizar"));

    auto* type = new QHBoxLayout;
    type->addWidget(Label2);
    type->addWidget(Label3);
    type->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(VarArq);
    layout->addLayout(type);
    layout->addLayout(buttons);

    connect(Button2, &QPushButton::clicked, this, [this] { runCommand([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { runCommand([this] { Button3Click(); }); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(VarArq, &QComboBox::currentIndexChanged, this, [this](int i) { runCommand([this, i] { VarArqChange(i); }); });
}

// Falls back to the shared road report when setReport was never called or was given null.
ReportSink& TKern_form1::report() { return report_ ? *report_ : static_cast<ReportSink&>(roadReport()); }

void TKern_form1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show and hide events come from the window system, such as minimising or
    // restoring; only those caused by the application run FormActivate and FormClose.
    if (!event->spontaneous()) runCommand([this] { FormActivate(); });
}

void TKern_form1::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous()) runCommand([this] { FormClose(); });
}

// The draws of the estimator come from the one generator seeded at start-up; it is not seeded
// again here.
void TKern_form1::FormActivate() {}

void TKern_form1::FormClose()
{
    KernelSettings& s = kernSettings();
    // Releases the loaded values and the estimate when the form is hidden; the kernel, rule, h and
    // grid size stay for the next analysis.
    s.Kern_Dados = Matrizes();
    s.Kern_Est = Matrizes();
}

void TKern_form1::Button2Click()
{
    // A file not chosen leaves the open table and the lists as they were.
    DataTable& table = table1();
    // A failed or cancelled open returns at once while a table is still active; with no table
    // active it goes on to empty both lists.
    if (!GraphForm().OpenTable() && table.active()) return;
    TKern_densit& plot = Kern_densit();
    // Both combos are emptied and refilled together, so index i names the same field in each.
    VarArq->clear();
    plot.Variaveis->clear();
    if (!table.active()) return;
    for (int f = 0; f < table.fieldCount(); ++f) {
        VarArq->addItem(table.field(f).name);
        plot.Variaveis->addItem(table.field(f).name);
    }
    KernelSettings& s = kernSettings();
    // The record count is only provisional: kernLoadField replaces it with the count of
    // non-missing values.
    s.Kern_N = table.recordCount();
    VarArq->setCurrentIndex(0);
    plot.Variaveis->setCurrentIndex(0);
    // The type label follows field 0, the one just selected; the fieldCount test covers a table
    // with no fields.
    Label3->setText(table.fieldCount() > 0 && isTextKind(table.field(0).kind) ? QStringLiteral("Alfanumérica")
                                                                                : QStringLiteral("Numérica"));
    s.Kern_NPontos = 200;
}

void TKern_form1::VarArqChange(int index)
{
    TKern_densit& plot = Kern_densit();
    // Mirrors the choice into the plot window's combo. That combo's handler sets this combo back
    // to the same index, which emits no further change, so the two do not loop.
    if (index >= 0 && index < plot.Variaveis->count()) plot.Variaveis->setCurrentIndex(index);
    const DataTable& table = table1();
    if (table.active() && index >= 0 && index < table.fieldCount())
        Label3->setText(isTextKind(table.field(index).kind) ? QStringLiteral("Alfanumérica") : QStringLiteral("Numérica"));
}

void TKern_form1::Button3Click()
{
    // Refused before anything is written while no table is open, no variable of it is chosen or
    // the variable holds texts.
    if (kernUsableField(VarArq) < 0) return;
    if (!kernLoadChosenField(VarArq)) return;
    KernelSettings& s = kernSettings();
    // Reset before the dialog opens; if the dialog is closed without Ok, these values stay in
    // force for the estimate.
    s.Kern_Regra = BandwidthNormal;
    s.Kern_Tipo = KernelGaussian;
    H_K_F().exec();
    // A table opened elsewhere has set no grid size: the default one.
    if (s.Kern_NPontos < 11 || s.Kern_NPontos > kKernMaxPoints) s.Kern_NPontos = 200;
    TKern_densit& plot = Kern_densit();
    // Estimated before exec so the window opens with the curve drawn; closing the window clears
    // the curve again.
    plot.reestimate();
    plot.exec();
    const Answer a = prompts().messageDlg(
        QStringLiteral("Deseja obter o relatório com os dados originais e as estimativas de Kernel?"),
        MsgType::Confirmation, {Answer::Yes, Answer::No});
    if (a != Answer::Yes) return;
    // The report starts only when it is wanted: declined, the report before it stays as it was.
    ReportSink& out = report();
    out.clear();
    out.append("   Estimador kernel de densidades  \r\n\r\n\r\n");
    kernWriteReport(out, s);
    out.show();
}

TH_K_F& H_K_F()
{
    // Created without a parent on the first call and never deleted, so the same dialog, with its
    // last radio choices, is reused.
    static TH_K_F* form = new TH_K_F;
    return *form;
}

TKern_form1& Kern_form1()
{
    static TKern_form1* form = new TKern_form1;
    return *form;
}

} // namespace quorel::regression
