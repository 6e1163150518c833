#pragma once
// The windows of the descriptive statistics of a typed sample: the chooser between typed data and
// a data file, the entry window of the sample, and the chart window with the histogram and the
// frequency polygon of its class table.
#include "descriptive/typed_sample.h"

#include <QDialog>
#include <functional>

class QBarSeries;
class QBarSet;
class QCheckBox;
class QChart;
class QChartView;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace quorel::desc {

class TDialogodeanal : public QDialog {
    Q_OBJECT
public:
    explicit TDialogodeanal(QWidget* parent = nullptr);

    QRadioButton* Digitar = nullptr;
    QRadioButton* Arquivo = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

class TForm_Est_Desc : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Est_Desc(QWidget* parent = nullptr);

    QLabel* LableTam_n = nullptr;
    QLabel* Label_n = nullptr;
    QLabel* Label_digite_i = nullptr;
    QLineEdit* Edit_elmtos = nullptr;
    QListWidget* ListBox_Amost = nullptr;
    QPushButton* AddButn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QPushButton* ButtOKEStDesc = nullptr;

    void AddButnClick();
    // Enter in the edit: adds the value as AddButnClick does, but a refused text stays.
    void Edit_elmtosEnter();
    void RemoveBtnClick();
    // Empties the sample (the menu item does so before each use).
    void clearSample();
    // The values in list order, as typed.
    std::vector<std::string> sample() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool addTypedValue();
};

class TForm_est_Desc_graf : public QDialog {
    Q_OBJECT
public:
    explicit TForm_est_Desc_graf(QWidget* parent = nullptr);

    QChartView* Chart1 = nullptr;
    QBarSeries* Series1 = nullptr;
    QLineSeries* Series2 = nullptr;
    QPushButton *Ver_Series1, *Ver_Series2, *Ver_2Series;
    QPushButton *Bt_Cor, *Bt_Cor2, *Bt_Legenda, *Bt_lg, *bt_title, *Bt_tit_x, *bt_tit_y, *bt_rota10, *bt_el_y,
        *bt_x_rt, *bt_corf, *bt_degrade, *bt_ti_x, *bt_f_x, *bt_fon_x, *bt_fon_y, *bt_f_tit, *Bt_imprimir,
        *Bt_CopToCli, *Salvar, *Bt_Sair;
    QCheckBox* Ch_Mark = nullptr;
    QLineEdit* Ed_tit = nullptr;
    QLabel* Lb_ls = nullptr;
    QSpinBox* UD_ls = nullptr;
    QLineEdit* ED_ls = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton *Rd_Portrait, *Rd_Landscape;

    // Builds both series from the class table of the last typed sample.
    void FormActivate();
    void Ver_Series1Click();
    void Ver_Series2Click();
    void Ver_2SeriesClick();
    void Bt_LegendaClick();
    void bt_rota10Click();
    void bt_x_rtClick();
    void ED_lsEnter();

    // Points of the bar and the line series.
    int barCount() const;
    int lineCount() const;
    int legendPosition() const { return legendCounter_; }
    int bottomLabelDistance() const { return labelDistance_; }

protected:
    void showEvent(QShowEvent* event) override;
    // The label-distance edit is read again whenever it receives the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBars();
    void buildLine();
    void pickColour(const std::function<void(const QColor&)>& apply);
    void pickFont(const QFont& current, const std::function<void(const QFont&)>& apply);
    void setLabelDistance(int d);
    QChart* chart() const;

    QBarSet* bars_ = nullptr;
    QColor barColour_;
    int legendCounter_ = 1;
    int yTitleOrientation_ = 0;   // tenths of a degree
    int xLabelOrientation_ = 0;   // tenths of a degree
    int labelDistance_ = 12;
};

TDialogodeanal& Dialogodeanal();
TForm_Est_Desc& Form_Est_Desc();
TForm_est_Desc_graf& Form_est_Desc_graf();

// Computes and reports the typed sample, shows the report window and then the chart window; with
// fewer than two values only the warning.
void Desc_Amostra_Digitada();

// The descriptive statistics of a data file, run when the chooser's "Arquivo" is picked; while
// nothing is installed the chooser offers typed data only.
std::function<void()>& descriptiveFileRoad();

// The "&Estatísticas descritivas" road after the report is prepared: empties the typed sample,
// shows the chooser and runs the typed-sample or the data-file road.
void runDescriptiveStatisticsRoad();

} // namespace quorel::desc
