/*
 * Draws one sample's histogram, frequency polygon and optional normal curve in a single window
 * kept for the whole run. The constructor names and styles the chart's three series and adds four
 * orientation radios. setSample stores the sample and its chart points, and each programmatic show
 * redraws the chart from that stored sample in FormActivate. showHistogramWindow performs these
 * steps in order: it sets the sample, then runs the window modally.
 */
#include "windows/descriptive/histogram_window.h"

#include "engines/descriptive/frequency_distribution.h"
#include "services/command_guard.h"
#include "windows/descriptive/summary_form_support.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorel::desc {

THistogramaPol::THistogramaPol(QWidget* parent)
    : HistogramChartWindow(parent, {"Fr(i) ", "Área de transferência", "Bitmap (*.bmp);;PNG (*.png);;JPEG (*.jpg)"}) {
    setObjectName(QStringLiteral("HistogramaPol"));
    setWindowTitle(QStringLiteral("Histograma e Polígono de frequências"));
    Series1 = Chart1->bars;
    Series2 = Chart1->polygon;
    Series3 = Chart1->normal;
    Series1->setName(QStringLiteral("Histograma"));
    Series1->setBrush(QColor(0, 255, 255));   // aqua
    Series2->setName(QStringLiteral("Polígono de Frequência"));
    Series2->setPen(QPen(Qt::black));
    Series2->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 1));
    Series3->setName(QStringLiteral("Dist Normal"));
    Series3->setPen(QPen(Qt::blue, 2));
    auto* radios = new QHBoxLayout;
    Retrato = named(new QRadioButton(QStringLiteral("Retrato"), this), "Retrato");
    Paisagem = named(new QRadioButton(QStringLiteral("Paisagem"), this), "Paisagem");
    Landscape = named(new QRadioButton(QStringLiteral("Landscape"), this), "Landscape");
    Portrait = named(new QRadioButton(QStringLiteral("Portrait"), this), "Portrait");
    for (QRadioButton* r : {Retrato, Paisagem, Landscape, Portrait}) radios->addWidget(r);
    radios->addStretch();
    layout_->addLayout(radios);
    // "Sair" ends the modal loop with result 1.
    connect(Bt_Sair, &QPushButton::clicked, this, [this] { done(1); });
}

void THistogramaPol::setSample(const HistogramInput& input) {
    input_ = input;
    // Without classes the points are empty, and FormActivate then skips the normal curve.
    points_ = input.classes ? histogramPoints(*input.classes) : std::vector<ChartPoint>{};
}

void THistogramaPol::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only a programmatic show redraws the chart; a spontaneous show from the window system keeps
    // it as it was drawn.
    if (!e->spontaneous()) runCommand([this] { FormActivate(); });
}

void THistogramaPol::FormActivate() {
    resetLabelDistance(12);
    legendCounter_ = 1;
    Chart1->setTitle(input_.fieldName + QStringLiteral(" - Nível: ") + input_.level);
    Chart1->clearSeries(2);
    // The normal curve is listed in the legend only when the sample asks for it.
    Chart1->setListed(2, input_.normalCurve);
    const int k = input_.classes ? input_.classes->k : 0;
    // Up to 30 classes one named mark per point; beyond, the labels stand 10 pixels off the axis.
    if (k > 30) resetLabelDistance(10);
    // The width of the first class is passed on, or 1 when there are no classes; for example,
    // classes 2.5 wide pass 2.5.
    const long double c = input_.classes && !input_.classes->classes.empty() ? input_.classes->classes.front().amplitude_c : 1;
    Chart1->setPoints(points_, c);
    Chart1->setLeftTitle(QString());
    Chart1->drawSeries(0);
    Chart1->drawSeries(1);
    if (input_.normalCurve && input_.classes && !points_.empty()) {
        // Missing statistics fall back to a standard normal, with mean 0 and deviation 1.
        const long double sd = input_.stats ? input_.stats->desvio_padrao : 1;
        const long double mean = input_.stats ? input_.stats->media : 0;
        Chart1->setNormalCurve(normalCurvePoints(*input_.classes, mean, sd));
    }
    Chart1->fitValueAxis();
    Chart1->replot();
}

THistogramaPol& HistogramaPol() {
    // The window is created on first use and kept for the whole run, so one instance serves every
    // sample.
    static THistogramaPol* w = new THistogramaPol;
    return *w;
}

void showHistogramWindow(const HistogramInput& input) {
    THistogramaPol& w = HistogramaPol();
    w.setSample(input);
    w.exec();
}

} // namespace quorel::desc
