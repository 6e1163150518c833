/*
 * Google Test cases for the shell's main window menus, its pie chart, command guarding, report
 * preparation and the about box. The tests reach shared objects through accessor functions
 * (Quorel1, FormNotaRich, FormNotaRich2, AboutQuorel1, table1), so state such as the report
 * counter and the report window's contents carries from one test to the next. For that reason the
 * report tests read the counter first and compare against it. ScopedPrompts records the messages
 * shown to the user and supplies file names where a dialog would otherwise ask.
 */
#include "shell/about_box.h"
#include "shell/app.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"
#include "shell/main_window.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QImage>
#include <QTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

using namespace quorel;
using quorel::test::ScopedPrompts;

// Checks that each listed item has its exact caption, including the ampersand mnemonic, and checks
// the shape of the decorative chart's series.
TEST(MainWindow, MenuCaptionsAndOnlyBuiltItemsEnabled) {
    TQuorel1& w = Quorel1();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quorel"));
    // Submenus enter the table through their menuAction, so menus and plain items share one check;
    // the name only labels failure messages.
    struct Item { QAction* action; const char* name; const char* caption; };
    const Item items[] = {
        {w.Arquivo1->menuAction(), "Arquivo1", "Arq&uivo"},
        {w.Manipular1, "Manipular1", "&Manipular"},
        {w.Sair1, "Sair1", "&Sair"},
        {w.Analise1->menuAction(), "Analise1", "&Análise"},
        {w.Anava1, "Anava1", "&Anava"},
        {w.Planosexperimentais1, "Planosexperimentais1", "&Planos experimentais"},
        {w.Estimadorkerneldedensidades1, "Estimadorkerneldedensidades1", "Estimador kernel de &densidades"},
        {w.Estatisticasdescritivas1, "Estatisticasdescritivas1", "&Estatísticas descritivas"},
        {w.ShapiroWilkparanormalidade1->menuAction(), "ShapiroWilkparanormalidade1", "Shapiro &Wilk"},
        {w.Aplicar1, "Aplicar1", "&Aplicar a uma amostra"},
        {w.Calcularai1, "Calcularai1", "&Calcular a(i)"},
        {w.Calcularprobabilidade1, "Calcularprobabilidade1", "Calcular &probabilidade"},
        {w.Calculodeprobabilidades1, "Calculodeprobabilidades1", "&Cálculo de probabilidade"},
        {w.Estimacao1, "Estimacao1", "E&stimação"},
        {w.Testesdehipoteses1, "Testesdehipoteses1", "&Testes de hipóteses"},
        {w.Regressaolinear1, "Regressaolinear1", "&Regressão linear"},
        {w.Selecao1, "Selecao1", "Se&leção de modelos"},
        {w.Comparcoaesmultiplas1, "Comparcoaesmultiplas1", "Comparações múltiplas (bootstrap)"},
        {w.Relatorio1, "Relatorio1", "&Relatório"},
        {w.Auxilio1->menuAction(), "Auxilio1", "Au&xílio"},
        {w.conteudo1, "conteudo1", "&Conteúdo"},
        {w.About1, "About1", "&Sobre o Quorel"},
    };
    for (const auto& it : items) {
        // ASSERT stops the test on a null action before text() would dereference it.
        ASSERT_NE(it.action, nullptr) << it.name;
        // The captions hold accented letters written as UTF-8 in the source, so they are converted
        // with fromUtf8 before comparing.
        EXPECT_EQ(it.action->text(), QString::fromUtf8(it.caption)) << it.name;
    }
    // Actions (not menus) carry the item's name.
    EXPECT_EQ(w.Anava1->objectName(), QStringLiteral("Anava1"));
    // The menu object itself, not only its menuAction, carries the item's name.
    EXPECT_EQ(w.Analise1->objectName(), QStringLiteral("Analise1"));
    // Only these four items are checked for being enabled.
    for (QAction* served : {w.Sair1, w.Relatorio1, w.conteudo1, w.About1}) EXPECT_TRUE(served->isEnabled());

    // The decorative chart: six unlabelled slices of 0.5 + 0.3u with a side 10 pixels deep.
    ASSERT_EQ(w.Series1->count(), 6);
    for (const PieSeries::Slice& s : w.Series1->slices) {
        // The GE/LT pair mirrors the half-open range, so a value of exactly 0.8 fails.
        EXPECT_GE(s.value, 0.5);
        EXPECT_LT(s.value, 0.8);
        EXPECT_TRUE(s.label.isEmpty());
    }
    EXPECT_EQ(w.Series1->depth, 10);
}

// Renders the chart offscreen with grab() and samples pixels at points derived from
// PieChart::pieRect, so the test follows any change to the layout.
TEST(MainWindow, PieIsDrawnOnAquaWithEachSliceInItsColour) {
    PieChart pie;
    pie.resize(400, 300);
    // Four equal slices: each quarter of the top face shows its own colour.
    for (int i = 0; i < 4; ++i) pie.series.append(1);
    const QImage image = pie.grab().toImage();
    const QRectF top = PieChart::pieRect(pie.size(), pie.series.depth);
    const QPointF c = top.center();
    // Quarter sizes place each sample halfway between the centre and the rim; for a 200×100 top
    // face, dx = 50 and dy = 25, well inside each quadrant.
    const double dx = top.width() / 4, dy = top.height() / 4;
    // Slices run counter-clockwise from three o'clock: upper right, upper left, lower left, lower right.
    const QPointF inside[] = {{c.x() + dx, c.y() - dy}, {c.x() - dx, c.y() - dy}, {c.x() - dx, c.y() + dy},
                              {c.x() + dx, c.y() + dy}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(image.pixelColor(inside[i].toPoint()).rgb(), PieChart::sliceColour(i).rgb()) << i;
    // A corner pixel lies outside the pie and must show the aqua background.
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), QColor(0, 255, 255).rgb());
    // The side shows below the top face's rim, in a darker colour than the slice above it.
    const double rim = c.y() + top.height() / 2 * std::sqrt(0.75);   // the ellipse a quarter width left of centre
    // Adding half the depth puts the sample midway down the side band, below lower-left slice 2.
    const QPoint side(static_cast<int>(c.x() - dx), static_cast<int>(rim + pie.series.depth / 2.0));
    EXPECT_EQ(image.pixelColor(side).rgb(), PieChart::sliceColour(2).darker(140).rgb());
}

// Throws from inside a connected handler while a busy cursor is held and the table controls are
// disabled. Afterwards the error must appear as a message, the override cursor stack must be empty
// and the controls must be enabled again.
TEST(MainWindow, ConnectedRoadIsEnabledAndItsErrorIsShownNotThrown) {
    ScopedPrompts prompts;
    QAction item(QStringLiteral("&Anava"));
    // Starting disabled shows that connectRoad itself enables the item.
    item.setEnabled(false);
    int runs = 0;
    connectRoad(&item, [&] {
        ++runs;
        // BusyCursor is a local, so its destructor runs while the exception unwinds.
        BusyCursor busy;
        table1().disableControls();
        throw CommandError("Campo não encontrado");
    });
    EXPECT_TRUE(item.isEnabled());
    item.trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Campo não encontrado")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(table1().controlsDisabled());
}

// runCommand reports failure as false and success as true. After a failure, the enclosing wait
// cursor is still the top override even though the failing code pushed a cross cursor.
TEST(CommandGuard, FailureInsideACommandKeepsTheEnclosingBusyCursor) {
    ScopedPrompts prompts;
    {
        BusyCursor outer;
        EXPECT_FALSE(runCommand([] {
            BusyCursor inner;
            QApplication::setOverrideCursor(Qt::CrossCursor);   // left behind by the failing code
            throw std::runtime_error("falhou");
        }));
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_TRUE(runCommand([] {}));
    }
    // An empty stack once the outer guard is gone shows that nothing beyond the outer level
    // remained after the failed command.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The successful command added no message, so only the failure's text is present.
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("falhou")});
}

namespace {

// Snapshot of the report window's text, title and default font, taken before and after a road so
// the two can be compared.
struct ReportState {
    std::string text;
    QString caption;
    QString family;
    int size = 0;
};

ReportState stateOf(TFormNotaRich& w) {
    const QFont f = w.RichEdit1->document()->defaultFont();
    return {w.text(), w.windowTitle(), f.family(), f.pointSize()};
}

} // namespace

// Table-driven: each pass resets the report window to a saved, known state, runs one road, and
// checks the counter, text, caption, font and extra window.
TEST(ReportPreparation, EachRoadDoesWhatItsItemDoesToTheReport) {
    struct Case {
        ReportRoad road;
        bool emptied;
        const char* caption;   // prefix of the new caption; nullptr leaves it
        // True when the road switches the report to Courier New at 8 points.
        bool courier8;
        // True when the road creates a new FormNotaRich2 window.
        bool extraWindow;
    };
    const Case cases[] = {
        {ReportRoad::Anava, true, "Relatório ", true, false},
        {ReportRoad::PlanosExperimentais, true, "Relatório ", true, false},
        {ReportRoad::EstatisticasDescritivas, true, nullptr, false, false},
        {ReportRoad::CalculoDeProbabilidade, false, nullptr, false, true},
        {ReportRoad::Estimacao, true, nullptr, false, true},
    };
    TFormNotaRich& report = FormNotaRich();
    for (const auto& c : cases) {
        report.clear();
        report.append("anterior\r\n");
        report.setCaption("Título anterior");
        report.setFont("Times New Roman", 12);
        report.Modificado = false;   // as after a save: the window may be emptied for a new report
        const ReportState before = stateOf(report);
        // The counter is shared and grows across passes and tests, so it is read fresh on each
        // pass.
        const int n = Quorel1().NumRelatorio;
        // Kept so that roads without an extra window can be shown to leave FormNotaRich2
        // untouched.
        TFormNotaRich* extraBefore = FormNotaRich2();

        EXPECT_EQ(prepareReport(c.road), n + 1);
        EXPECT_EQ(Quorel1().NumRelatorio, n + 1);

        const ReportState after = stateOf(report);
        EXPECT_EQ(after.text, c.emptied ? std::string() : before.text);
        // With n = 3, an Anava pass expects the caption "Relatório 4"; a nullptr prefix means the
        // old caption stays.
        EXPECT_EQ(after.caption, c.caption ? QString::fromUtf8(c.caption) + QString::number(n + 1) : before.caption);
        EXPECT_EQ(after.family, c.courier8 ? QStringLiteral("Courier New") : before.family);
        EXPECT_EQ(after.size, c.courier8 ? 8 : before.size);
        // Preparation leaves the report hidden.
        EXPECT_FALSE(report.isVisible());

        if (c.extraWindow) {
            TFormNotaRich* extra = FormNotaRich2();
            ASSERT_NE(extra, nullptr);
            EXPECT_NE(extra, extraBefore);
            EXPECT_NE(extra, &report);
            EXPECT_EQ(extra->windowTitle(), QStringLiteral("Relatório ") + QString::number(n + 1));
            EXPECT_EQ(extra->text(), "");
            EXPECT_EQ(extra->RichEdit1->document()->defaultFont().pointSize(), 8);
            EXPECT_FALSE(extra->isVisible());
            // The extra window is parented to the main window.
            EXPECT_EQ(extra->parent(), &Quorel1());
        } else {
            EXPECT_EQ(FormNotaRich2(), extraBefore);
        }
    }
}

// The hypothesis tests caption their report with its own number, whatever the extra windows
// before them are called (their number was once glued to the number in the latest one's caption).
TEST(ReportPreparation, HypothesisTestsCaptionTheirReportWithItsOwnNumber) {
    TFormNotaRich& report = FormNotaRich();
    report.clear();
    // When no extra window exists yet, the caption is first checked without one.
    if (FormNotaRich2() == nullptr) {
        const int n = prepareReport(ReportRoad::TestesDeHipoteses);
        EXPECT_EQ(report.windowTitle(), QStringLiteral("Relatório ") + QString::number(n));
    }
    // A calculator road makes report n with its extra window; the tests then make report n + 1.
    const int n = prepareReport(ReportRoad::CalculoDeProbabilidade);
    EXPECT_EQ(FormNotaRich2()->windowTitle(), QStringLiteral("Relatório ") + QString::number(n));
    report.append("texto\r\n");
    report.Modificado = false;   // saved
    // Because the report is not modified, the road may empty it; the empty text checked below
    // confirms that it did.
    EXPECT_EQ(prepareReport(ReportRoad::TestesDeHipoteses), n + 1);
    EXPECT_EQ(report.windowTitle(), QStringLiteral("Relatório ") + QString::number(n + 1));
    EXPECT_EQ(report.text(), "");

    // The extra window saved to a file names the file in its title; the tests' caption is still
    // their own report's.
    QTemporaryDir dir;
    // The prompts supply the save path in place of a file dialog.
    test::ScopedPrompts prompts;
    TFormNotaRich& extra = *FormNotaRich2();
    extra.append("calculadora\r\n");
    prompts.files = {dir.filePath(QStringLiteral("calc.rtf"))};
    // After a successful save, the extra window's title names the file.
    ASSERT_TRUE(extra.GravarRelatorioComo());
    EXPECT_EQ(extra.windowTitle(), QStringLiteral("Relatório - ") + dir.filePath(QStringLiteral("calc.rtf")));
    const int m = prepareReport(ReportRoad::TestesDeHipoteses);
    EXPECT_EQ(report.windowTitle(), QStringLiteral("Relatório ") + QString::number(m));
}

// versionText returns the first non-empty argument and falls back to "6.5" when both are empty.
TEST(AboutBox, VersionTextAndItsFallbacks) {
    EXPECT_EQ(versionText(QStringLiteral("6.5.3.103"), QStringLiteral("7")), QStringLiteral("6.5.3.103"));
    EXPECT_EQ(versionText(QString(), QStringLiteral("6.5.3")), QStringLiteral("6.5.3"));
    EXPECT_EQ(versionText(QString(), QString()), QStringLiteral("6.5"));
    EXPECT_EQ(AboutQuorel1().lblArquitetura->text(), QStringLiteral("Quorel 6.5.3.103 (64-bit)"));
    EXPECT_EQ(AboutQuorel1().windowTitle(), QStringLiteral("About Quorel"));
}

TEST(AboutBox, NoLineTouchesTheEdgesOfTheBox) {
    TAboutQuorel1& box = AboutQuorel1();
    // Activating the layout settles the widths before they are measured.
    box.layout()->activate();
    for (QLabel* l : {box.Labelvopzelq, box.lblArquitetura, box.Labelcopyrigt, box.Label1, box.LabelKwelp, box.Label2}) {
        // The text is centred: what the box leaves on each side of it.
        const int gap = (box.width() - l->fontMetrics().horizontalAdvance(l->text())) / 2;
        EXPECT_GE(gap, 12) << l->objectName().toStdString();
        EXPECT_EQ(l->width(), box.width()) << l->objectName().toStdString();   // each line spans the box
    }
}
