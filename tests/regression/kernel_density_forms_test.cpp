// The kernel density dialogs and plot window, driven as a user would, offscreen.
#include "regression/kernel_density.h"
#include "regression/kernel_density_forms.h"
#include "regression/kernel_plot_window.h"

#include "anova/dialog_driver.h"
#include "numerics/report_sink.h"
#include "regression_fixture.h"
#include "shell/app.h"
#include "shell/bdt_file.h"
#include "shell/data_table.h"
#include "shell/random.h"
#include "support/chart_readback.h"
#include "shell/prompts.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QLocale>
#include <gtest/gtest.h>

#include <random>

using namespace quorel;
using namespace quorel::regression;

namespace {

// A data file with a text field and the values 3, 1, missing, 4, 2.
QString writeSampleFile(const QTemporaryDir& dir)
{
    const QString file = dir.filePath("kernel.bdt");
    DataTable t;
    regression::testing::fillTable(t, {{"v", {3, 1, std::nullopt, 4, 2}}}, {"Nome"});
    saveBdtFile(t, file);
    return file;
}

QStringList reportLines(const std::string& text)
{
    return QString::fromStdString(text).split(QStringLiteral("\r\n"));
}

} // namespace

TEST(KernelDensityForms, AnalysisFromFileToReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeSampleFile(dir);
    table1().close();
    test::ScopedPrompts asked;
    asked.files.push_back(file);
    asked.answers.push_back(Answer::Yes);   // the report of the data and the estimate
    StringReportSink report;
    TKern_form1& form = Kern_form1();
    form.setReport(&report);

    int pointsShown = 0;
    QString hShown, hTyped;
    test::DialogDriver driver;
    driver
        .on<TKern_form1>([](TKern_form1& f) {
            f.Button2->click();
            EXPECT_EQ(f.VarArq->count(), 2);
            EXPECT_EQ(f.Label3->text(), "Numérica");
            f.VarArq->setCurrentIndex(1);
            EXPECT_EQ(f.Label3->text(), "Alfanumérica");
            f.VarArq->setCurrentIndex(0);
            f.Button3->click();
        })
        .on<TH_K_F>([](TH_K_F& d) {
            d.RB_Epa->setChecked(true);
            d.Button1->click();
        })
        .on<TKern_densit>([&](TKern_densit& w) {
            pointsShown = static_cast<int>(w.Series1->dataCount());
            hShown = w.hesc->text();
            w.hesc->setText("0.5");
            w.Button13->click();
            hTyped = w.hesc->text();
            w.Button17->click();
        })
        .on<TKern_form1>([](TKern_form1& f) { f.Button1->click(); });
    form.exec();
    form.setReport(nullptr);
    EXPECT_TRUE(driver.finished()) << driver.errors.join("; ").toStdString();

    // Four values (the missing one left out), rule 2: h = 1.06 sqrt(1.25) 4^-0.2 = 0.898149998495055.
    EXPECT_EQ(pointsShown, 200);
    EXPECT_EQ(hShown, "0.898149998495055");
    EXPECT_EQ(hTyped, "0.5");
    EXPECT_EQ(asked.asked.back().text, "Deseja obter o relatório com os dados originais e as estimativas de Kernel?");

    // The report: header naming the variable, the kernel and h of the last estimate, the sorted
    // data, then 200 rows of the estimate with h = 0.5 from 1 - 1 = 0 in steps of 0.025; at x = 1
    // only the value 1 counts: 0.75 / (4 * 0.5) = 0.375.
    const QStringList lines = reportLines(report.text());
    ASSERT_GE(lines.size(), 11 + 3 + 400);
    const QStringList head = {"   Estimador kernel de densidades  ", "", "", "Variável: v", "Kernel: Epanechnikov", "h: 0.5", "",
                              "Dados originais"};
    EXPECT_EQ(lines.mid(0, head.size()), head);
    EXPECT_EQ(lines[8], " 1.000000000000 ");
    EXPECT_EQ(lines[10], " 2.000000000000 ");
    EXPECT_EQ(lines[14], " 4.000000000000 ");
    EXPECT_EQ(lines[17], "Estimativas kernel da densidade");
    EXPECT_EQ(lines[18], " 0.000000000000  0.000000000000 ");
    EXPECT_EQ(lines[18 + 2 * 40], " 1.000000000000  0.375000000000 ");
    EXPECT_EQ(lines[18 + 2 * 199], " 4.975000000000  0.000000000000 ");
    EXPECT_EQ(report.timesShown(), 1);
    // Closing the dialog releases the data.
    EXPECT_EQ(kernSettings().Kern_Dados.nl, 0);
    table1().close();
}

TEST(KernelDensityForms, AnalysisNeedsAnOpenTableAndAChosenVariable)
{
    table1().close();
    StringReportSink report;
    TKern_form1& form = Kern_form1();
    TKern_densit& plot = Kern_densit();
    form.setReport(&report);
    const QString refusal = "Você precisa associar um arquivo e uma variável antes.";
    {
        test::ScopedPrompts asked;
        form.Button3Click();
        EXPECT_EQ(asked.messages(), QStringList{refusal});
    }
    // A table opened elsewhere: the lists name no variable of it, or name another table's fields.
    regression::testing::fillTable(table1(), {{"v", {3, 1, 4, 2}}}, {"Nome"});
    for (const QStringList& listed : {QStringList{}, QStringList{"a", "b"}}) {
        form.VarArq->clear();
        form.VarArq->addItems(listed);
        plot.Variaveis->clear();
        plot.Variaveis->addItems(listed);
        kernSettings().Kern_N = 0;
        test::ScopedPrompts asked;
        form.Button3Click();
        plot.Button18Click();
        EXPECT_EQ(asked.messages(), (QStringList{refusal, refusal})) << listed.join(",").toStdString();
        EXPECT_EQ(kernSettings().Kern_N, 0);
    }
    form.setReport(nullptr);
    EXPECT_EQ(report.text(), "");
    form.VarArq->clear();
    plot.Variaveis->clear();
    table1().close();
}

// A text field holds no numbers: "Analisar" and the plot window's reload button refuse it with
// one line, before the report is touched and without drawing anything.
TEST(KernelDensityForms, TextFieldIsRefusedAndNothingIsDrawn)
{
    regression::testing::fillTable(table1(), {{"v", {3, 1, 4, 2}}}, {"Nome"});
    TKern_form1& form = Kern_form1();
    TKern_densit& plot = Kern_densit();
    for (QComboBox* combo : {form.VarArq, plot.Variaveis}) {
        combo->clear();
        combo->addItems({"v", "Nome"});
    }
    // The plot holds an estimate of v.
    plot.Variaveis->setCurrentIndex(0);
    ASSERT_TRUE(kernLoadChosenField(plot.Variaveis));
    KernelSettings& s = kernSettings();
    s.Kern_NPontos = 20;
    s.Kern_Regra = BandwidthNormal;
    s.Kern_Tipo = KernelGaussian;
    plot.reestimate();
    ASSERT_EQ(plot.Series1->dataCount(), 20);

    StringReportSink report;
    report.append("Relatório anterior\r\n");
    form.setReport(&report);
    form.VarArq->setCurrentIndex(1);
    plot.Variaveis->setCurrentIndex(1);
    test::DialogDriver driver;   // no dialog may open: one that does is closed and reported
    test::ScopedPrompts asked;
    form.Button3Click();
    plot.Button18Click();
    form.setReport(nullptr);
    EXPECT_TRUE(driver.finished()) << driver.errors.join("; ").toStdString();
    EXPECT_EQ(asked.messages(), (QStringList{"Erro: variável alfanumérica", "Erro: variável alfanumérica"}));
    EXPECT_EQ(report.text(), "Relatório anterior\r\n");
    // The estimate of v stands; no value was made up for the texts.
    EXPECT_EQ(plot.Series1->dataCount(), 20);
    EXPECT_EQ(s.Kern_N, 4);
    EXPECT_EQ(s.Kern_Variavel, "v");
    for (QComboBox* combo : {form.VarArq, plot.Variaveis}) combo->clear();
    table1().close();
}

namespace {

// The plot window set to estimate over the values 1 to 4 with the Gaussian kernel and rule 2.
TKern_densit& plotOverOneToFour(std::int32_t points)
{
    KernelSettings& s = kernSettings();
    s.Kern_Dados = Matrizes(4, 1);
    for (int i = 0; i < 4; ++i) s.Kern_Dados.M[i][0] = i + 1;
    s.Kern_N = 4;
    s.Kern_Variavel = "v";
    s.Kern_NPontos = points;
    s.Kern_Regra = BandwidthNormal;
    s.Kern_Tipo = KernelGaussian;
    return Kern_densit();
}

} // namespace

TEST(KernelDensityForms, PlotWindowCommands)
{
    KernelSettings& s = kernSettings();
    TKern_densit& w = plotOverOneToFour(50);
    w.reestimate();
    EXPECT_EQ(w.Series1->dataCount(), 50);

    test::ScopedPrompts asked;
    // Too few points: the edit becomes 250 and nothing else changes.
    w.n_pont->setText("10");
    w.Button14->click();
    EXPECT_EQ(w.n_pont->text(), "250");
    EXPECT_EQ(asked.messages().last(), "Número de pontos do gráfico deve ser superior a 10");
    EXPECT_EQ(s.Kern_NPontos, 50);
    EXPECT_EQ(w.Series1->dataCount(), 50);
    // 80 points with the h typed in the window.
    w.n_pont->setText("80");
    w.hesc->setText("0.25");
    asked.answers.push_back(Answer::Yes);
    w.Button14->click();
    EXPECT_EQ(s.Kern_NPontos, 80);
    EXPECT_EQ(s.Kern_Regra, BandwidthTyped);
    EXPECT_EQ(s.Kern_h, 0.25L);
    EXPECT_EQ(w.Series1->dataCount(), 80);

    // h of 0 or below is refused with its message; a text that is no number ends the click.
    w.hesc->setText("0");
    w.Button13->click();
    EXPECT_EQ(asked.messages().last(), "Erro na especificação de h");
    EXPECT_EQ(w.Series1->dataCount(), 80);
    w.hesc->setText("abc");
    w.Button13->click();
    EXPECT_EQ(asked.messages().last(), invalidNumberMessage("abc", "h"));
    w.n_pont->setText("oitenta");
    w.Button14->click();
    EXPECT_EQ(asked.messages().last(), invalidWholeNumberMessage("oitenta", "Número de pontos"));
    EXPECT_EQ(s.Kern_NPontos, 80);
    // h typed with a decimal comma; the window shows the h used in the user's locale.
    w.hesc->setText("0,3");
    w.Button13->click();
    EXPECT_EQ(s.Kern_h, 0.3L);
    EXPECT_EQ(w.hesc->text(), "0.3");
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    w.hesc->setText("0.25");
    w.Button13->click();
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(s.Kern_h, 0.25L);
    // The box and the legend write h alike.
    EXPECT_EQ(w.hesc->text(), "0,25");
    EXPECT_EQ(w.Series1->name(), "v: Kernel Gaussiana, h = 0,25");

    // Eight turns give 45 to 360 degrees, the ninth 0.
    QStringList captions;
    for (int i = 0; i < 9; ++i) {
        w.Button1->click();
        captions << w.Button1->text();
    }
    EXPECT_EQ(captions.first(), "Ângulo: 45°");
    EXPECT_EQ(captions[7], "Ângulo: 360°");
    EXPECT_EQ(captions.last(), "Ângulo: 0°");

    // Interval lengths: 10 -> 1 (max 10), then below 5 -> 50 (max 500).
    w.Button15->click();
    EXPECT_EQ(w.intervalMin, 1);
    EXPECT_EQ(w.intervalMax, 10);
    w.Button15->click();
    EXPECT_EQ(w.intervalMin, 50);
    EXPECT_EQ(w.intervalMax, 500);

    // Saved in the format the name says.
    QTemporaryDir dir;
    for (const char* name : {"grafico.png", "grafico.bmp"}) {
        asked.files.push_back(dir.filePath(name));
        w.Button3->click();
        EXPECT_EQ(asked.messages().last(), "Gráfico salvo com sucesso!");
        QFile saved(dir.filePath(name));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.read(2), QByteArray(QString(name).endsWith("png") ? "\x89P" : "BM")) << name;
    }

    // Closing the window empties the series.
    w.done(QDialog::Accepted);
    EXPECT_EQ(w.Series1->dataCount(), 0);
}

namespace {

// That window with 200 points, shown at a fixed size.
TKern_densit& shownPlot()
{
    TKern_densit& w = plotOverOneToFour(200);
    w.resize(820, 640);
    w.show();
    QApplication::processEvents();
    w.reestimate();
    return w;
}

// The left axis's labels are whole, short, different and at least a line apart.
void expectReadableLeftLabels(ChartPlot& plot, const char* when)
{
    plot.replot();
    const QStringList labels = test::leftLabels(plot);
    ASSERT_GE(labels.size(), 2) << when << " " << labels.join("|").toStdString();
    QStringList distinct = labels;
    EXPECT_EQ(distinct.removeDuplicates(), 0) << when;
    for (const QString& l : labels) {
        EXPECT_FALSE(l.contains(QChar(0x2026))) << when << " " << l.toStdString();
        EXPECT_LE(l.size(), 12) << when << " " << l.toStdString();
    }
    const QVector<double> ticks = plot.yAxis->tickVector();
    const int line = QFontMetrics(plot.yAxis->tickLabelFont()).height();
    for (int i = 1; i < ticks.size(); ++i)
        EXPECT_GE(std::fabs(plot.yAxis->coordToPixel(ticks[i]) - plot.yAxis->coordToPixel(ticks[i - 1])), line) << when;
    // The axis leaves room for its widest label.
    EXPECT_GE(plot.axisRect()->rect().left(), test::widestLeftLabel(plot)) << when;
}

} // namespace

TEST(KernelPlotWindow, AxisLabelsReadableFromTheFirstDisplayAndAtAnyScale)
{
    TKern_densit& w = shownPlot();
    test::ScopedPrompts asked;
    expectReadableLeftLabels(*w.Kernel_plot, "first display");
    for (const char* when : {"increment 1", "increment 2", "increment 3", "increment 4"}) {
        w.Button15->click();
        expectReadableLeftLabels(*w.Kernel_plot, when);
    }
    // A tiny bandwidth gives densities near 1e299: the labels say so in a few characters.
    w.hesc->setText("1e-300");
    w.Button13->click();
    expectReadableLeftLabels(*w.Kernel_plot, "h = 1e-300");
    EXPECT_TRUE(test::leftLabels(*w.Kernel_plot).last().endsWith("E+299"))
        << test::leftLabels(*w.Kernel_plot).join(" ").toStdString();
    for (const QString& l : test::bottomLabels(*w.Kernel_plot)) EXPECT_LE(l.size(), 8) << l.toStdString();
    w.done(QDialog::Accepted);
}

TEST(KernelPlotWindow, EveryIntervalLengthKeepsTwoLabelledTicks)
{
    for (QSize size : {QSize(820, 640), QSize(640, 480), QSize(560, 400)}) {
        TKern_densit& w = shownPlot();
        w.resize(size);
        QApplication::processEvents();
        w.intervalMin = 10;
        w.intervalMax = 50;
        w.Kernel_plot->setLeftMarkSpacing(25);
        // Lengths 1 to 10, 50 to 500, 5 to 50, then 50 to 500 again.
        for (int press = 1; press <= 4; ++press) {
            w.Button15->click();
            expectReadableLeftLabels(*w.Kernel_plot, (std::to_string(size.height()) + " increment " + std::to_string(press)).c_str());
        }
        w.done(QDialog::Accepted);
    }
}

TEST(KernelPlotWindow, ValuesNearTheSmallestNumbersKeepTheirScale)
{
    KernelSettings& s = kernSettings();
    TKern_densit& w = shownPlot();
    test::ScopedPrompts asked;
    // Values 1e-300 to 4e-300: the bottom labels carry the exponent, the curve spans the plot.
    for (int i = 0; i < 4; ++i) s.Kern_Dados.M[i][0] = (i + 1) * 1e-300L;
    w.reestimate();
    w.Kernel_plot->replot();
    const QStringList bottom = test::bottomLabels(*w.Kernel_plot);
    ASSERT_GE(bottom.size(), 2);
    for (const QString& l : bottom) EXPECT_TRUE(l == "0" || l.endsWith("E-300")) << l.toStdString();
    EXPECT_FALSE(test::bottomLabelsOverlap(*w.Kernel_plot));
    expectReadableLeftLabels(*w.Kernel_plot, "values near 1e-300");
    w.done(QDialog::Accepted);
}

TEST(KernelPlotWindow, LegendNamesTheEstimateAndDepthDrawsABox)
{
    TKern_densit& w = shownPlot();
    ChartPlot& plot = *w.Kernel_plot;
    // Shown from the start, above the plotting area, over no point of the curve.
    ASSERT_TRUE(plot.legend->visible());
    ASSERT_EQ(plot.legend->itemCount(), 1);
    // h = 1.06 sqrt(1.25) 4^-0.2 = 0.898149998495055
    EXPECT_EQ(static_cast<QCPPlottableLegendItem*>(plot.legend->item(0))->plottable()->name(),
              "v: Kernel Gaussiana, h = 0.89815");
    plot.replot();
    EXPECT_TRUE(test::legendAt(plot, test::Corner::TopLeft));
    EXPECT_EQ(test::legendCovers(plot).toStdString(), "");
    w.Button11->click();
    EXPECT_FALSE(plot.legend->visible());
    w.Button11->click();

    // "Ver 3 D": the plotting area gains a left wall and a floor receding up and to the right.
    const QRect flat = plot.axisRect()->rect();
    w.Ch_Mark->click();
    EXPECT_TRUE(w.Ch_Mark->isChecked());
    EXPECT_EQ(plot.depth(), 30);
    const QImage deep = plot.image();
    const QRect front = plot.axisRect()->rect();
    EXPECT_LE(front.width(), flat.width() - 30);
    // Inside the left wall, and on the back wall's top edge beyond the front's top right corner.
    const QPoint wall(front.left() + 10, front.center().y());
    EXPECT_EQ(deep.pixelColor(wall).rgb(), plot.depthFrame()->wallBrush.color().rgb());
    const QPoint backEdge(front.right() + 15, front.top() - 30);
    EXPECT_NE(deep.pixelColor(backEdge).rgb(), QColor(Qt::white).rgb());
    w.Ch_Mark->click();
    EXPECT_FALSE(w.Ch_Mark->isChecked());
    EXPECT_EQ(plot.depth(), 0);
    const QImage level = plot.image();
    EXPECT_EQ(level.pixelColor(backEdge).rgb(), QColor(Qt::white).rgb());
    w.done(QDialog::Accepted);
}

// Every randomisation draws from the one generator seeded at start-up: showing the dialog does not
// seed it again.
TEST(KernelDensityForms, ShowingTheDialogDoesNotSeedTheGeneratorAgain)
{
    globalRandom().seed(77);
    Kern_form1().FormActivate();
    std::mt19937 reference(77);
    EXPECT_EQ(globalRandom().next32(), reference());
}

// The colour dialogs open at the colour the chart shows (not black), and "Gradiente cor" paints
// a gradient from the colour chosen.
TEST(KernelDensityForms, ColourDialogsOpenAtTheCurrentColourAndTheGradientIsOne)
{
    test::ScopedPrompts asked;
    TKern_densit w;
    ChartPlot& plot = *w.Kernel_plot;
    QColor opened;
    test::answerColourDialog(&opened, QColor(255, 255, 0));
    w.bt_corf->click();
    EXPECT_EQ(opened, QColor(Qt::white));
    EXPECT_EQ(plot.plotAreaColour(), QColor(255, 255, 0));
    test::answerColourDialog(&opened, QColor());   // cancelled: nothing changes
    w.bt_corf->click();
    EXPECT_EQ(opened, QColor(255, 255, 0));
    EXPECT_EQ(plot.plotAreaColour(), QColor(255, 255, 0));

    const QColor navy(0, 0, 128);
    test::answerColourDialog(&opened, navy);
    w.Button10->click();
    EXPECT_EQ(asked.messages(), QStringList{"Escolha a cor de fundo do gráfico"});
    EXPECT_EQ(opened, QColor(Qt::white));
    EXPECT_EQ(plot.chartColour(), navy);
    const QImage image = plot.image();
    EXPECT_TRUE(test::boxHasColour(image, QRectF(0, 0, 1, 1), navy));
    EXPECT_TRUE(test::boxHasColour(image, QRectF(0, image.height() - 1, 1, 1), ChartPlot::gradientEnd(navy)));
    EXPECT_FALSE(test::boxHasColour(image, QRectF(0, image.height() - 1, 1, 1), navy));
    test::answerColourDialog(&opened, QColor());
    w.Button10->click();
    EXPECT_EQ(opened, navy);
}
