#pragma once
// The main window: a menu that launches every analysis over a decorative pie chart, and the
// running report number.
#include "windows/common/pie_chart.h"

#include <QMainWindow>
#include <functional>
#include <vector>

class QAction;
class QColorDialog;
class QMenu;
class QMenuBar;

namespace quorel {

class TQuorel1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TQuorel1(QWidget* parent = nullptr);

    // Chart filling the window and its pie series (six slices drawn at creation).
    PieChart* Chart1 = nullptr;
    PieSeries* Series1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;

    // Menus.
    QMenu* Arquivo1 = nullptr;
    QMenu* Analise1 = nullptr;
    QMenu* ShapiroWilkparanormalidade1 = nullptr;
    QMenu* Auxilio1 = nullptr;

    // Items. Those whose road is not connected stay disabled (see connectRoad).
    QAction* Manipular1 = nullptr;
    QAction* Sair1 = nullptr;
    QAction* Anava1 = nullptr;
    QAction* Planosexperimentais1 = nullptr;
    QAction* Estimadorkerneldedensidades1 = nullptr;
    QAction* Estatisticasdescritivas1 = nullptr;
    QAction* Aplicar1 = nullptr;
    QAction* Calcularai1 = nullptr;
    QAction* Calcularprobabilidade1 = nullptr;
    QAction* Calculodeprobabilidades1 = nullptr;
    QAction* Estimacao1 = nullptr;
    QAction* Testesdehipoteses1 = nullptr;
    QAction* Regressaolinear1 = nullptr;
    QAction* Selecao1 = nullptr;
    QAction* Comparcoaesmultiplas1 = nullptr;
    QAction* Relatorio1 = nullptr;
    QAction* conteudo1 = nullptr;
    QAction* About1 = nullptr;

    // Running report number: the first prepared report of a run is number 1.
    int NumRelatorio = 0;

    // Asked in order before the program ends; any false keeps the program running
    // (the data table uses it to offer saving unsaved changes).
    std::vector<std::function<bool()>> closeQueries;

    // Handlers of the items this window serves itself.
    void Relatorio1Click();
    void conteudo1Click();
    void About1Click();

    // The manual beside the executable.
    static QString manualPath();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
};

// The main window, created on first use and kept for the whole run.
TQuorel1& Quorel1();

// Enables a menu item and runs road inside the command guard whenever it is chosen.
void connectRoad(QAction* item, std::function<void()> road);

} // namespace quorel
