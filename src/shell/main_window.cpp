/*
 * Builds the program's main window: a menu bar of actions, a pie chart of random values in the
 * middle, and the close handling. Each menu item is created disabled and only becomes usable once
 * connectRoad gives it a handler, which it then runs through runCommand. Closing the window asks
 * every close query in turn and ends the application only if none refuses. Quorel1 creates one
 * window on its first call and hands back that same window on every later call.
 */
#include "shell/main_window.h"

#include "shell/about_box.h"
#include "shell/command_guard.h"
#include "shell/random.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QUrl>

namespace quorel {

namespace {

// Items start disabled so that a menu entry without a handler cannot be chosen; connectRoad
// enables it when it attaches one.
QAction* addItem(QMenu* menu, const char* objectName, const char* caption) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(objectName));
    a->setEnabled(false);
    return a;
}

QMenu* addMenu(QMenuBar* bar, const char* objectName, const char* caption) {
    QMenu* m = bar->addMenu(QString::fromUtf8(caption));
    m->setObjectName(QString::fromLatin1(objectName));
    return m;
}

} // namespace

TQuorel1::TQuorel1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Quorel1"));
    setWindowTitle(QStringLiteral("Quorel"));
    setFont(QFont(QStringLiteral("MS Sans Serif")));

    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    Arquivo1 = addMenu(MainMenu1, "Arquivo1", "Arq&uivo");
    Manipular1 = addItem(Arquivo1, "Manipular1", "&Manipular");
    Arquivo1->addSeparator();
    Sair1 = addItem(Arquivo1, "Sair1", "&Sair");

    Analise1 = addMenu(MainMenu1, "Analise1", "&Análise");
    Anava1 = addItem(Analise1, "Anava1", "&Anava");
    Planosexperimentais1 = addItem(Analise1, "Planosexperimentais1", "&Planos experimentais");
    Estimadorkerneldedensidades1 =
        addItem(Analise1, "Estimadorkerneldedensidades1", "Estimador kernel de &densidades");
    Analise1->addSeparator();
    Estatisticasdescritivas1 = addItem(Analise1, "Estatisticasdescritivas1", "&Estatísticas descritivas");
    ShapiroWilkparanormalidade1 = Analise1->addMenu(QStringLiteral("Shapiro &Wilk"));
    ShapiroWilkparanormalidade1->setObjectName(QStringLiteral("ShapiroWilkparanormalidade1"));
    Aplicar1 = addItem(ShapiroWilkparanormalidade1, "Aplicar1", "&Aplicar a uma amostra");
    Calcularai1 = addItem(ShapiroWilkparanormalidade1, "Calcularai1", "&Calcular a(i)");
    Calcularprobabilidade1 = addItem(ShapiroWilkparanormalidade1, "Calcularprobabilidade1", "Calcular &probabilidade");
    Calculodeprobabilidades1 = addItem(Analise1, "Calculodeprobabilidades1", "&Cálculo de probabilidade");
    Estimacao1 = addItem(Analise1, "Estimacao1", "E&stimação");
    Testesdehipoteses1 = addItem(Analise1, "Testesdehipoteses1", "&Testes de hipóteses");
    Analise1->addSeparator();
    Regressaolinear1 = addItem(Analise1, "Regressaolinear1", "&Regressão linear");
    Selecao1 = addItem(Analise1, "Selecao1", "Se&leção de modelos");
    Analise1->addSeparator();
    Comparcoaesmultiplas1 = addItem(Analise1, "Comparcoaesmultiplas1", "Comparações múltiplas (bootstrap)");

    Relatorio1 = MainMenu1->addAction(QStringLiteral("&Relatório"));
    Relatorio1->setObjectName(QStringLiteral("Relatorio1"));

    Auxilio1 = addMenu(MainMenu1, "Auxilio1", "Au&xílio");
    conteudo1 = addItem(Auxilio1, "conteudo1", "&Conteúdo");
    Auxilio1->addSeparator();
    About1 = addItem(Auxilio1, "About1", "&Sobre o Quorel");

    // Only these four items get handlers here; the other items stay disabled until connectRoad is
    // called on them.
    connectRoad(Sair1, [this] { close(); });
    connectRoad(Relatorio1, [this] { Relatorio1Click(); });
    connectRoad(conteudo1, [this] { conteudo1Click(); });
    connectRoad(About1, [this] { About1Click(); });

    Chart1 = new PieChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setBackgroundColour(QColor(0, 255, 255));   // aqua
    // Series1 points into the chart, so the chart must exist before FormCreate fills the series.
    Series1 = &Chart1->series;
    Series1->depth = 10;
    setCentralWidget(Chart1);

    // The window is resized before it is moved, so rect() already has its final size when it is
    // centred on the screen's available area.
    resize(640, 480);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }

    FormCreate();
}

// The series is cleared first, so a second call replaces the six values instead of adding more.
// Each value is 0.5 plus 0.3 times a uniform draw; for a draw in [0, 1), the values fall between
// 0.5 and 0.8.
void TQuorel1::FormCreate() {
    globalRandom().seedFromClock();
    Series1->clear();
    for (int i = 1; i <= 6; ++i) Series1->append(static_cast<double>(0.5L + 0.3L * globalRandom().uniform()));
    unsetCursor();
    Chart1->update();
}

// The latest report: the shared window's, unless a report went to a window of its own.
void TQuorel1::Relatorio1Click() { roadReport().latestWindow().show(); }

// The manual is looked for next to the executable, for example <appdir>/quorel.pdf.
QString TQuorel1::manualPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quorel.pdf");
}

void TQuorel1::conteudo1Click() {
    // A missing manual is not reported.
    const QString path = manualPath();
    if (QFileInfo::exists(path)) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TQuorel1::About1Click() {
    BusyCursor busy;   // the box puts the default cursor back when it shows
    AboutQuorel1().exec();
}

// The queries are asked in order, and the first one that returns false stops the rest. ok is set
// to false inside the command so that it only becomes true again when every query has agreed.
void TQuorel1::closeEvent(QCloseEvent* event) {
    bool ok = true;
    runCommand([&] {
        ok = false;
        for (const auto& query : closeQueries)
            if (!query()) return;
        ok = true;
    });
    // An ignored event keeps the window open and the program running.
    if (!ok) {
        event->ignore();
        return;
    }
    event->accept();
    // The program ends with its main window; what had to be asked (a modified table, changed
    // reports) was asked by the close queries.
    QCoreApplication::exit(0);
}

// The window is created on the first call, has no parent and is never deleted, so it lasts for the
// whole run.
TQuorel1& Quorel1() {
    static TQuorel1* w = new TQuorel1;
    return *w;
}

// The handler is moved into the slot. Using item as the connection's context ties the connection
// to the item's lifetime.
void connectRoad(QAction* item, std::function<void()> road) {
    item->setEnabled(true);
    QObject::connect(item, &QAction::triggered, item, [road = std::move(road)] { runCommand(road); });
}

} // namespace quorel
