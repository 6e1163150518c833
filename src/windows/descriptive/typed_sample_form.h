#pragma once
// The windows of the descriptive statistics of a typed sample: the chooser between typed data and
// a data file, the entry window of the sample, and the chart window with the histogram and the
// frequency polygon of its class table.
#include "engines/descriptive/typed_sample.h"
#include "windows/descriptive/histogram_chart.h"

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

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

class TForm_est_Desc_graf : public HistogramChartWindow {
    Q_OBJECT
public:
    explicit TForm_est_Desc_graf(QWidget* parent = nullptr);

    QCPBars* Series1 = nullptr;
    QCPGraph* Series2 = nullptr;
    QPushButton* bt_f_tit = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton *Rd_Portrait, *Rd_Landscape;

    // Builds both series from the class table of the last typed sample.
    void FormActivate();

    // Points of the bar and the line series.
    int barCount() const { return Series1->dataCount(); }
    int lineCount() const { return Series2->dataCount(); }
    int legendPosition() const { return legendCounter_; }
    int bottomLabelDistance() const { return labelsDistance(); }

protected:
    void showEvent(QShowEvent* event) override;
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
