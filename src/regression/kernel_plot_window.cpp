/*
 * Shows the kernel density estimate as a chart and lets the user retune it and style the chart.
 * reestimate is the one path to a new curve: it runs KernelEstimate on the shared KernelSettings,
 * puts the resulting h in the h box, scales the grid and densities to the axes and redraws. The h,
 * grid-size, kernel-dialog and load buttons change the settings and then may call reestimate. The
 * other buttons only change titles, fonts, colours, label angle, mark spacing, legend or depth,
 * and then replot. The variable combo is kept matched by index with the chooser form's combo.
 */
#include "regression/kernel_plot_window.h"

#include "numerics/report_format.h"
#include "regression/kernel_density.h"
#include "regression/kernel_density_forms.h"
#include "shell/app.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"
#include "shell/dialog_fit.h"
#include "shell/prompts.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdint>
#include <algorithm>
#include <cmath>

namespace quorel::regression {

long double kernLocaleNumber(const QString& text)
{
    long double v = 0;
    // Throws instead of returning a flag, so the handler that called it stops at this line and
    // nothing after it in that click runs.
    if (!parseTyped(text.toStdString(), v)) throw CommandError(invalidNumberMessage(text, QStringLiteral("h")).toStdString());
    return v;
}

TKern_densit::TKern_densit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Kern_densit"));
    setWindowTitle(QStringLiteral("Estimador kernel de densidades"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Kernel_plot = kernNamed(new ChartPlot(this), "Kernel_plot");
    Kernel_plot->setMinimumHeight(320);
    // The chart's only series; reestimate replaces its data and its legend name.
    Series1 = Kernel_plot->addGraph();
    Series1->setName(QStringLiteral("Series1"));
    // The legend names the variable, the kernel and h of the estimate drawn.
    Kernel_plot->legend->setVisible(true);
    // Mark spacing starts from the current interval fields, which Button15Click changes.
    Kernel_plot->setLeftMarkSpacing(std::max(intervalMin, intervalMax / 2));

    // These are initial texts only: hesc is overwritten with the h of each estimate, and n_pont is
    // read only when its button is pressed.
    hesc = kernNamed(new QLineEdit(QStringLiteral("1"), this), "hesc");
    n_pont = kernNamed(new QLineEdit(QStringLiteral("300"), this), "n_pont");
    Variaveis = kernNamed(new QComboBox(this), "Variaveis");
    Ed_tit = kernNamed(new QLineEdit(this), "Ed_tit");
    ED_ls = kernNamed(new QLineEdit(QStringLiteral("12"), this), "ED_ls");
    UD_ls = kernNamed(new QSpinBox(this), "UD_ls");
    // The spin box allows 0 to 1000, but UD_lsClick clamps the value it uses to 1..100.
    UD_ls->setRange(0, 1000);
    UD_ls->setValue(12);
    Ch_Mark = kernNamed(new QCheckBox(QStringLiteral("Ver 3 D"), this), "Ch_Mark");

    Button13 = kernButton(this, "Button13", QStringLiteral("h:"));
    Button14 = kernButton(this, "Button14", QStringLiteral("Numero pontos:"));
    Button16 = kernButton(this, "Button16", QStringLiteral("Escolha de h e do Kernel"));
    Button18 = kernButton(this, "Button18", QStringLiteral("Clique aqui após escolher a variável"));
    Button1 = kernButton(this, "Button1", QStringLiteral("Rotacionar X"));
    Button4 = kernButton(this, "Button4", QStringLiteral("Título eixo x"));
    Button5 = kernButton(this, "Button5", QStringLiteral("Título Y"));
    Button12 = kernButton(this, "Button12", QStringLiteral("Título gráfico"));
    Button6 = kernButton(this, "Button6", QStringLiteral("Fonte de X"));
    Button7 = kernButton(this, "Button7", QStringLiteral("Fonte de Y"));
    Button8 = kernButton(this, "Button8", QStringLiteral("Fonte título X"));
    Button9 = kernButton(this, "Button9", QStringLiteral("Fonte título Y"));
    Button15 = kernButton(this, "Button15", QStringLiteral("Incremento em y"));
    Button10 = kernButton(this, "Button10", QStringLiteral("Gradiente cor"));
    bt_corf = kernButton(this, "bt_corf", QStringLiteral("Cor de fundo"));
    Button11 = kernButton(this, "Button11", QStringLiteral("Legenda"));
    Button2 = kernButton(this, "Button2", QStringLiteral("Copiar área de transferência"));
    Button3 = kernButton(this, "Button3", QStringLiteral("Salvar como"));
    Button17 = kernButton(this, "Button17", QStringLiteral("Finalizar"));

    auto* grid = new QGridLayout;
    grid->addWidget(Button13, 0, 0);
    grid->addWidget(hesc, 0, 1);
    grid->addWidget(Button14, 0, 2);
    grid->addWidget(n_pont, 0, 3);
    grid->addWidget(Button16, 0, 4);
    grid->addWidget(Variaveis, 1, 0, 1, 2);
    grid->addWidget(Button18, 1, 2, 1, 2);
    grid->addWidget(Button1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Posiciona valores de X:"), this), 2, 0);
    grid->addWidget(ED_ls, 2, 1);
    grid->addWidget(UD_ls, 2, 2);
    grid->addWidget(Ch_Mark, 2, 3);
    grid->addWidget(Button15, 2, 4);
    grid->addWidget(Ed_tit, 3, 0, 1, 2);
    grid->addWidget(Button4, 3, 2);
    grid->addWidget(Button5, 3, 3);
    grid->addWidget(Button12, 3, 4);
    grid->addWidget(Button6, 4, 0);
    grid->addWidget(Button7, 4, 1);
    grid->addWidget(Button8, 4, 2);
    grid->addWidget(Button9, 4, 3);
    grid->addWidget(Button11, 4, 4);
    grid->addWidget(Button10, 5, 0);
    grid->addWidget(bt_corf, 5, 1);
    grid->addWidget(Button2, 5, 2);
    grid->addWidget(Button3, 5, 3);
    grid->addWidget(Button17, 5, 4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Kernel_plot, 1);
    layout->addLayout(grid);
    widenEdits(this);
    resize(820, 640);

    // Button and handler pairs connected in one loop, each click running through runCommand;
    // Button17 only accepts, so it is connected on its own.
    const std::pair<QPushButton*, void (TKern_densit::*)()> handlers[] = {
        {Button13, &TKern_densit::Button13Click}, {Button14, &TKern_densit::Button14Click},
        {Button16, &TKern_densit::Button16Click}, {Button18, &TKern_densit::Button18Click},
        {Button1, &TKern_densit::Button1Click},   {Button4, &TKern_densit::Button4Click},
        {Button5, &TKern_densit::Button5Click},   {Button12, &TKern_densit::Button12Click},
        {Button6, &TKern_densit::Button6Click},   {Button7, &TKern_densit::Button7Click},
        {Button8, &TKern_densit::Button8Click},   {Button9, &TKern_densit::Button9Click},
        {Button15, &TKern_densit::Button15Click}, {Button10, &TKern_densit::Button10Click},
        {bt_corf, &TKern_densit::bt_corfClick},   {Button11, &TKern_densit::Button11Click},
        {Button2, &TKern_densit::Button2Click},   {Button3, &TKern_densit::Button3Click},
    };
    for (const auto& [b, handler] : handlers)
        connect(b, &QPushButton::clicked, this, [this, handler = handler] { runCommand([this, handler] { (this->*handler)(); }); });
    connect(Ch_Mark, &QCheckBox::clicked, this, [this] { runCommand([this] { Ch_MarkClick(); }); });
    connect(UD_ls, &QSpinBox::valueChanged, this, [this] { runCommand([this] { UD_lsClick(); }); });
    connect(Variaveis, &QComboBox::currentIndexChanged, this, [this](int i) { runCommand([this, i] { VariaveisChange(i); }); });
    connect(Button17, &QPushButton::clicked, this, &QDialog::accept);
}

void TKern_densit::done(int result)
{
    // Every close, by accept or otherwise, empties the curve, so a later opening never shows an
    // old estimate before a new one is drawn.
    Series1->data()->clear();
    QDialog::done(result);
}

QString kernelSeriesName(const std::string& variable, std::int32_t kernel, long double h)
{
    // For kernel 5 the middle part reads "Kernel Gaussiana".
    return QStringLiteral("%1: Kernel %2, h = %3")
        .arg(QString::fromStdString(variable), QString::fromStdString(kernelName(kernel)), localeNumber(h, 6));
}

void TKern_densit::reestimate()
{
    KernelSettings& s = kernSettings();
    // Cleared first, so a refused estimate leaves an empty chart rather than the previous curve.
    Series1->data()->clear();
    // Kern_Dados is passed by value but shares its storage, so its column comes back sorted;
    // Kern_h and Kern_AIQ are updated even when the result is refused.
    s.Kern_Est = KernelEstimate(s, s.Kern_Dados, s.Kern_Regra, s.Kern_Tipo, s.Kern_NPontos);
    // The box shows the bandwidth actually computed, also after a refusal, so a rule's h can be
    // read and edited.
    hesc->setText(localeNumber(s.Kern_h));
    hesc->setCursorPosition(0);   // the leading digits show when the number is longer than the box
    if (s.Kern_Est.erro) {
        Kernel_plot->replot();
        prompts().showMessage(QString::fromUtf8(kKernBadBandwidth));
        return;
    }
    const std::int32_t n = s.Kern_Est.nl;
    long double top = 0;
    // top is the largest finite density; non-finite values are skipped so they cannot set the axis
    // range.
    for (std::int32_t i = 0; i < n; ++i)
        if (std::isfinite(s.Kern_Est.M[i][1])) top = std::max(top, s.Kern_Est.M[i][1]);
    // Extreme bandwidths give values beyond what the plot holds: plotted scaled, labelled in full.
    const long double xScale = n > 0 ? Kernel_plot->setAxisRange(Kernel_plot->xAxis, s.Kern_Est.M[0][0], s.Kern_Est.M[n - 1][0]) : 1;
    // Leaves 5% headroom above the peak; a curve of all zeros gets the range 0 to 1.
    const long double yScale = Kernel_plot->setAxisRange(Kernel_plot->yAxis, 0, top > 0 ? top * 1.05L : 1);
    QVector<double> keys, values;
    keys.reserve(n);
    values.reserve(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const long double f = s.Kern_Est.M[i][1];
        keys.append(static_cast<double>(s.Kern_Est.M[i][0] / xScale));
        // Non-finite densities are passed on as NaN, not as a number.
        values.append(std::isfinite(f) ? static_cast<double>(f / yScale) : qQNaN());
    }
    Series1->setData(keys, values, true);
    Series1->setName(kernelSeriesName(s.Kern_Variavel, s.Kern_Tipo, s.Kern_h));
    Kernel_plot->replot();
}

void TKern_densit::Button13Click()
{
    KernelSettings& s = kernSettings();
    // Stored before the check: a non-positive h stays in Kern_h, while the rule is left as it was.
    s.Kern_h = kernLocaleNumber(hesc->text());
    if (s.Kern_h > 0) {
        // Switches to the typed rule so KernelEstimate uses this h instead of computing one.
        s.Kern_Regra = BandwidthTyped;
        reestimate();
    } else {
        prompts().showMessage(QStringLiteral("Erro na especificação de h"));
    }
}

void TKern_densit::Button14Click()
{
    const std::optional<int> typed = typedWholeNumber(n_pont->text(), QStringLiteral("Número de pontos"));
    // When the text gives no whole number, nothing changes.
    if (!typed) return;
    const std::int32_t p = *typed;
    // Below 11 the box is reset to 250 and Kern_NPontos keeps its value; above the maximum the box
    // keeps the typed text.
    if (p < 11) {
        n_pont->setText(QStringLiteral("250"));
        prompts().showMessage(QStringLiteral("Número de pontos do gráfico deve ser superior a 10"));
        return;
    }
    if (p > kKernMaxPoints) {
        prompts().showMessage(QStringLiteral("Número de pontos do gráfico deve ser no máximo %1").arg(kKernMaxPoints));
        return;
    }
    KernelSettings& s = kernSettings();
    const Answer a = prompts().messageDlg(QStringLiteral("Vai utilizar h da janela de edição?"), MsgType::Confirmation,
                                          {Answer::Yes, Answer::No});
    // Yes takes h from the box: a positive value makes it the typed rule, otherwise rule 2
    // computes h. No opens the kernel dialog, whose Ok sets the kernel and the rule.
    if (a == Answer::Yes) {
        s.Kern_h = kernLocaleNumber(hesc->text());
        s.Kern_Regra = s.Kern_h > 0 ? BandwidthTyped : BandwidthNormal;
    } else {
        H_K_F().exec();
    }
    // Stored only after the choice, so one estimate uses both the new grid size and the new h.
    s.Kern_NPontos = p;
    reestimate();
}

void TKern_densit::Button16Click()
{
    H_K_F().exec();
    reestimate();
}

void TKern_densit::Button18Click()
{
    // Loads the field chosen here, then asks for kernel and rule; a refused load leaves the data
    // and the chart as they were.
    if (!kernLoadChosenField(Variaveis)) return;
    H_K_F().exec();
    reestimate();
}

void TKern_densit::VariaveisChange(int index)
{
    QComboBox* other = Kern_form1().VarArq;
    // Index mirror into the chooser form's combo; the bounds check covers a combo that is empty or
    // holds fewer items.
    if (index >= 0 && index < other->count()) other->setCurrentIndex(index);
}

void TKern_densit::Button1Click()
{
    // Tenths of a degree in steps of 450: 0°, 45°, 90° and so on up to 360°, then back to 0°.
    labelOrientation = labelOrientation < 3600 ? labelOrientation + 450 : 0;
    Kernel_plot->setBottomLabelAngle(labelOrientation / 10);
    Kernel_plot->setBottomLabelDistance(5);
    Kernel_plot->xAxis->setTickLabels(true);
    Button1->setText(QStringLiteral("Ângulo: %1°").arg(labelOrientation / 10));
    Kernel_plot->replot();
}

void TKern_densit::UD_lsClick()
{
    // Clamped to 1..100; the value is written back under a QSignalBlocker so that valueChanged
    // does not call this handler again.
    const int position = std::clamp(UD_ls->value(), 1, 100);
    if (position != UD_ls->value()) {
        const QSignalBlocker quiet(UD_ls);
        UD_ls->setValue(position);
    }
    Kernel_plot->setBottomLabelDistance(position);
    // ED_ls only mirrors the position and is not read here.
    ED_ls->setText(QString::number(position));
    Kernel_plot->replot();
}

void TKern_densit::Button4Click()
{
    // Ed_tit is the one title box shared by the x-axis, y-axis and chart title buttons.
    Kernel_plot->xAxis->setLabel(Ed_tit->text());
    Kernel_plot->replot();
}

void TKern_densit::Button5Click()
{
    Kernel_plot->setLeftTitle(Ed_tit->text());
    Kernel_plot->replot();
}

void TKern_densit::Button12Click()
{
    Kernel_plot->setTitle(Ed_tit->text());
    Kernel_plot->replot();
}

bool TKern_densit::chooseFont(QFont& font)
{
    bool ok = false;
    // The font is replaced only when the dialog is accepted; on cancel the caller keeps its own.
    const QFont chosen = QFontDialog::getFont(&ok, font, this);
    if (ok) font = chosen;
    return ok;
}

void TKern_densit::Button6Click()
{
    QFont f = Kernel_plot->xAxis->tickLabelFont();
    if (chooseFont(f)) Kernel_plot->xAxis->setTickLabelFont(f);
    Kernel_plot->replot();
}

void TKern_densit::Button7Click()
{
    QFont f = Kernel_plot->yAxis->tickLabelFont();
    if (chooseFont(f)) Kernel_plot->yAxis->setTickLabelFont(f);
    Kernel_plot->replot();
}

void TKern_densit::Button8Click()
{
    // Puts the current title in the shared box before the font dialog, so the title and its font
    // can be edited together.
    Ed_tit->setText(Kernel_plot->xAxis->label());
    QFont f = Kernel_plot->xAxis->labelFont();
    if (chooseFont(f)) Kernel_plot->xAxis->setLabelFont(f);
    Kernel_plot->replot();
}

void TKern_densit::Button9Click()
{
    Ed_tit->setText(Kernel_plot->leftTitle());
    QFont f = Kernel_plot->leftTitleFont();
    if (chooseFont(f)) Kernel_plot->setLeftTitleFont(f);
    Kernel_plot->replot();
}

void TKern_densit::Button15Click()
{
    // Each press divides the minimum by 10, rounding half to even, and starts again at 50 below 5:
    // 50 gives 5, 25 gives 2, 120 gives 12.
    int m = intervalMin;
    if (m < 5)
        m = 50;
    else
        m = static_cast<int>(roundHalfEven(m * 0.1L));
    intervalMin = m;
    // The maximum is ten times the minimum, so the spacing set below is max(m, 5m), which is 60
    // for m = 12.
    intervalMax = 10 * m;
    // The chosen step lies between the spacing asked for and twice it: between the two lengths.
    Kernel_plot->setLeftMarkSpacing(std::max(intervalMin, intervalMax / 2));
    Kernel_plot->replot();
}

void TKern_densit::Ch_MarkClick()
{
    // Toggles between flat and a depth of 30, then sets the box from the depth itself, so it
    // matches what is drawn.
    Kernel_plot->setDepth(Kernel_plot->depth() == 0 ? 30 : 0);
    Ch_Mark->setChecked(Kernel_plot->depth() != 0);
    Kernel_plot->replot();
}

void TKern_densit::Button10Click()
{
    prompts().showMessage(QStringLiteral("Escolha a cor de fundo do gráfico"));
    const QColor chosen = QColorDialog::getColor(Kernel_plot->chartColour(), this);
    // An invalid colour means the dialog was cancelled, and nothing changes.
    if (!chosen.isValid()) return;
    Kernel_plot->setChartGradient(chosen);
    Kernel_plot->replot();
}

void TKern_densit::bt_corfClick()
{
    // Opens at the colour the plotting area shows: the chart's own while it has none of its own.
    const QColor chosen = QColorDialog::getColor(Kernel_plot->plotAreaColour(), this);
    if (!chosen.isValid()) return;
    Kernel_plot->setPlotAreaColour(chosen);
    Kernel_plot->replot();
}

void TKern_densit::Button11Click()
{
    Kernel_plot->legend->setVisible(!Kernel_plot->legend->visible());
    Kernel_plot->replot();
}

QImage TKern_densit::chartImage() { return Kernel_plot->image(); }

void TKern_densit::Button2Click() { Kernel_plot->copyToClipboard(); }

void TKern_densit::Button3Click()
{
    QString filter = QStringLiteral("Bitmap (*.bmp)");
    // filter starts as Bitmap and receives the filter the user picks; an empty name means the
    // dialog was cancelled.
    const QString name = prompts().saveFileName(QStringLiteral("Salvar como"), QString(),
                                                QStringLiteral("Bitmap (*.bmp);;PNG (*.png);;JPEG (*.jpg)"), &filter);
    if (name.isEmpty()) return;
    Kernel_plot->saveImage(name);
    prompts().showMessage(QStringLiteral("Gráfico salvo com sucesso!"));
}

TKern_densit& Kern_densit()
{
    // Created on the first call without a parent and kept for the run; the chooser form fills this
    // window's combo through this reference.
    static TKern_densit* window = new TKern_densit;
    return *window;
}

} // namespace quorel::regression
