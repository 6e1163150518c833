#pragma once
// What the two histogram windows share: the chart with its histogram, frequency polygon and
// (optionally) normal curve, and the formatting, printing, copying and saving buttons with their
// handlers. Each window adds its own controls, captions and activation.
#include "descriptive/typed_sample.h"
#include "shell/chart_plot.h"

#include <QDialog>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace quorel::desc {

// The chart: bars (series 0), polygon (series 1) and normal curve (series 2) over the points of
// a class table, the bars' value marks, the bottom axis named by the points' labels.
class HistogramChart : public ChartPlot {
    Q_OBJECT
public:
    explicit HistogramChart(QWidget* parent = nullptr);

    QCPBars* bars = nullptr;
    QCPGraph* polygon = nullptr;
    QCPGraph* normal = nullptr;

    // The points both series draw; c is the class width (the bars' width).
    void setPoints(const std::vector<ChartPoint>& points, long double c);
    const std::vector<ChartPoint>& points() const { return points_; }
    // Fills series 0 or 1 from the points again, or empties it.
    void drawSeries(int index);
    void clearSeries(int index);
    void setNormalCurve(const std::vector<ChartPoint>& curve);
    // Which series the legend lists, in series order.
    void setListed(int index, bool listed);
    bool isListed(int index) const { return listed_[index]; }
    // The left axis from 0 to a tenth above the highest point drawn.
    void fitValueAxis();

protected:
    void updateLayout() override;

private:
    QCPAbstractPlottable* series(int index) const;
    std::vector<ChartPoint> points_;
    long double classWidth_ = 1;
    long double xScale_ = 1;
    bool listed_[3] = {true, true, false};
};

// Captions that differ between the two windows.
struct HistogramWindowCaptions {
    const char* marks;       // Ch_Mark
    const char* clipboard;   // Bt_CopToCli
    const char* saveFilter;  // the save dialog's filter ("" for none)
};

class HistogramChartWindow : public QDialog {
    Q_OBJECT
public:
    HistogramChart* Chart1 = nullptr;
    QLineEdit* Ed_tit = nullptr;
    QCheckBox* Ch_Mark = nullptr;
    QLabel* Lb_ls = nullptr;
    QLineEdit* ED_ls = nullptr;
    QSpinBox* UD_ls = nullptr;
    QPushButton *Ver_Series1, *Ver_Series2, *Ver_2Series, *Bt_Cor, *Bt_Cor2, *bt_corf, *bt_degrade, *bt_title,
        *Bt_tit_x, *bt_tit_y, *bt_rota10, *bt_x_rt, *bt_el_y, *Bt_lg, *Bt_Legenda, *bt_ti_x, *bt_f_x, *bt_fon_x,
        *bt_fon_y, *Bt_imprimir, *Bt_CopToCli, *Salvar, *Bt_Sair;

    // Series 0 (bars) or 1 (polygon) filled again from the points.
    void DesenharSerie(int index);
    void Ver_Series1Click();
    void Ver_Series2Click();
    void Ver_2SeriesClick();
    void bt_titleClick();
    void Bt_tit_xClick();
    void bt_tit_yClick();
    void bt_rota10Click();
    void bt_x_rtClick();
    void bt_el_yClick();
    void Bt_lgClick();
    void Bt_LegendaClick();
    void UD_lsClick();
    void ED_lsEnter();
    void Ch_MarkClick();
    void Bt_CopToCliClick();
    void SalvarClick();
    void Bt_imprimirClick();

    int legendCounter() const { return legendCounter_; }
    int leftOrientation() const { return Chart1->leftTitleOrientation(); }   // tenths of a degree
    int bottomLabelsAngle() const { return Chart1->bottomLabelAngle(); }
    int labelsDistance() const { return Chart1->bottomLabelDistance(); }

protected:
    HistogramChartWindow(QWidget* parent, const HistogramWindowCaptions& captions);
    // The label distance edit and up-down show d, and the bottom labels keep d from the axis.
    void resetLabelDistance(int d);
    // Entering the label-distance edit reads it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // 0 bottom labels, 1 left labels, 2 bottom title, 3 left title, 4 chart title.
    void pickFont(int which);

    QVBoxLayout* layout_ = nullptr;
    QGridLayout* buttons_ = nullptr;
    int legendCounter_ = 1;

private:
    const char* saveFilter_;
    void pickColour(bool background);
    // "Gradiente": the chart painted with a gradient from the chosen colour.
    void pickGradient();
};

} // namespace quorel::desc
