#pragma once
// The histogram and frequency polygon window of one sample, with the fitted normal curve on
// request, and its formatting, printing, copying and saving commands.
#include "engines/descriptive/descriptive_table_driver.h"
#include "engines/descriptive/histogram_window_points.h"
#include "windows/descriptive/histogram_chart.h"

class QRadioButton;

namespace quorel::desc {

class THistogramaPol : public HistogramChartWindow {
    Q_OBJECT
public:
    explicit THistogramaPol(QWidget* parent = nullptr);

    QCPBars* Series1 = nullptr;    // "Histograma"
    QCPGraph* Series2 = nullptr;   // "Polígono de Frequência"
    QCPGraph* Series3 = nullptr;   // "Dist Normal"
    // Radios on the form that nothing reads.
    QRadioButton *Retrato, *Paisagem, *Landscape, *Portrait;

    // The sample the window draws (set before showing).
    void setSample(const HistogramInput& input);

    void FormActivate();
    const std::vector<ChartPoint>& points() const { return Chart1->points(); }
    // Whether series index (0 histogram, 1 polygon, 2 normal curve) is listed in the legend.
    bool isListed(int index) const { return Chart1->isListed(index); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    HistogramInput input_;
    std::vector<ChartPoint> points_;
};

THistogramaPol& HistogramaPol();

// Shows the window modally for one sample (the driver's histogram step).
void showHistogramWindow(const HistogramInput& input);

} // namespace quorel::desc
