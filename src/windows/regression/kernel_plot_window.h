#pragma once
// The kernel density plot window: the estimate as a line chart, re-estimation with a typed
// bandwidth, grid size, kernel or field, and the chart's titles, fonts, colours and saving.
#include "windows/common/chart_plot.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorel::regression {

class TKern_densit : public QDialog {
    Q_OBJECT
public:
    explicit TKern_densit(QWidget* parent = nullptr);

    // Empties the series, estimates again from the shared settings and draws the estimate; an
    // estimate refused for its bandwidth is announced and leaves the chart empty.
    void reestimate();

    void Button13Click();   // "h:"
    void Button14Click();   // "Numero pontos:"
    void Button16Click();   // "Escolha de h e do Kernel"
    void Button18Click();   // "Clique aqui após escolher a variável"
    void VariaveisChange(int index);
    void Button1Click();    // "Rotacionar X"
    void UD_lsClick();
    void Button4Click();
    void Button5Click();
    void Button12Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button15Click();   // "Incremento em y"
    void Ch_MarkClick();
    void Button10Click();   // "Gradiente cor"
    void bt_corfClick();    // "Cor de fundo"
    void Button11Click();   // "Legenda"
    void Button2Click();    // copy to the clipboard
    void Button3Click();    // "Salvar como"

    // The chart as an image.
    QImage chartImage();

    ChartPlot* Kernel_plot = nullptr;
    QCPGraph* Series1 = nullptr;
    QLineEdit* hesc = nullptr;
    QLineEdit* n_pont = nullptr;
    QComboBox* Variaveis = nullptr;
    QLineEdit* Ed_tit = nullptr;
    QLineEdit* ED_ls = nullptr;
    QSpinBox* UD_ls = nullptr;
    QCheckBox* Ch_Mark = nullptr;
    QPushButton* Button13 = nullptr;
    QPushButton* Button14 = nullptr;
    QPushButton* Button16 = nullptr;
    QPushButton* Button18 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button12 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* Button15 = nullptr;
    QPushButton* Button10 = nullptr;
    QPushButton* bt_corf = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button17 = nullptr;

    int labelOrientation = 0;     // bottom-axis mark labels, tenths of a degree
    int intervalMin = 10;         // left-axis interval lengths in pixels
    int intervalMax = 50;

    // Closing the window empties the series.
    void done(int result) override;

private:
    // Font chosen in a font dialog starting from current; false when cancelled.
    bool chooseFont(QFont& font);
};

// The legend's name of an estimate: the variable, the kernel and its bandwidth.
QString kernelSeriesName(const std::string& variable, std::int32_t kernel, long double h);

// The window, created on first use and kept for the whole run.
TKern_densit& Kern_densit();

// The h typed into the window (',' or '.' as decimal mark); throws CommandError, naming the field, when
// it is not a number.
long double kernLocaleNumber(const QString& text);

} // namespace quorel::regression
