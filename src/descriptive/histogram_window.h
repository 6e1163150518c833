#pragma once
// The histogram and frequency polygon window of one sample, with the fitted normal curve on
// request, and its formatting, printing, copying and saving commands.
#include "descriptive/descriptive_table_driver.h"
#include "descriptive/histogram_window_points.h"

#include <QDialog>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QValueAxis;

namespace quorel::desc {

class THistogramaPol : public QDialog {
    Q_OBJECT
public:
    explicit THistogramaPol(QWidget* parent = nullptr);

    QChartView* ChartView = nullptr;
    QChart* Chart1 = nullptr;
    QBarSeries* Series1 = nullptr;      // "Histograma"
    QBarSet* Series1Bars = nullptr;
    QLineSeries* Series2 = nullptr;     // "Polígono de Frequência"
    QLineSeries* Series3 = nullptr;     // "Dist Normal"
    QBarCategoryAxis* BottomAxis = nullptr;
    QValueAxis* LeftAxis = nullptr;

    QLineEdit* Ed_tit = nullptr;
    QCheckBox* Ch_Mark = nullptr;
    QLabel* Lb_ls = nullptr;
    QLineEdit* ED_ls = nullptr;
    QSpinBox* UD_ls = nullptr;
    QPushButton *Ver_Series1, *Ver_Series2, *Ver_2Series, *Bt_Cor, *Bt_Cor2, *bt_corf, *bt_degrade, *bt_title,
        *Bt_tit_x, *bt_tit_y, *bt_rota10, *bt_x_rt, *bt_el_y, *Bt_lg, *Bt_Legenda, *bt_ti_x, *bt_f_x, *bt_fon_x, *bt_fon_y,
        *Bt_imprimir, *Bt_CopToCli, *Salvar, *Bt_Sair;

    // The sample the window draws (set before showing).
    void setSample(const HistogramInput& input);

    void FormActivate();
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
    int bottomLabelsAngle() const { return bottomAngle_; }
    int leftOrientation() const { return leftOrientation_; }   // tenths of a degree
    int labelsDistance() const { return labelsDistance_; }
    const std::vector<ChartPoint>& points() const { return points_; }
    // Whether series index (0 histogram, 1 polygon, 2 normal curve) is listed in the legend.
    bool isListed(int index) const { return listed_[index]; }

protected:
    void showEvent(QShowEvent* e) override;
    // Entering the label-distance edit reads it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickColour(bool background);
    void pickFont(int which);
    void setSeriesListed(int index, bool listed);

    HistogramInput input_;
    std::vector<ChartPoint> points_;
    bool listed_[3] = {true, true, false};
    int legendCounter_ = 1;
    int bottomAngle_ = 0;
    int leftOrientation_ = 0;
    int labelsDistance_ = 12;
};

THistogramaPol& HistogramaPol();

// Shows the window modally for one sample (the driver's histogram step).
void showHistogramWindow(const HistogramInput& input);

} // namespace quorel::desc
