/*
 * Drives the descriptive statistics road from end to end through scripted dialogs: a DialogDriver
 * answers each modal form in turn, ScopedPrompts records every message and supplies file names,
 * and a StringReportSink captures the report. The TypedRoad fixture routes the form's report into
 * that sink for each test and detaches it afterwards, so a test that wants the menu's shared
 * report window must detach it itself. The tests cover which typed texts are accepted, the chart's
 * series and controls, the one-value warning, the switch to the file road, and a second sample's
 * report going into a window of its own.
 */
#include "descriptive/summary_form_support.h"
#include "descriptive/typed_sample_form.h"
#include "anova/dialog_driver.h"
#include "numerics/report_sink.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"
#include "support/scripted_prompts.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::desc;
using quorel::test::DialogDriver;

namespace {

struct TypedRoad : ::testing::Test {
    test::ScopedPrompts prompts;
    StringReportSink report;
    DialogDriver driver;
    // Installed in SetUp and cleared in TearDown, so a sink destroyed with the fixture is never
    // left installed for the next test.
    void SetUp() override { setFormReport(&report); }
    void TearDown() override { setFormReport(nullptr); }
};

// Types one entry and presses the add button the way a user would; the form judges the text on
// that click.
void typeAndAdd(TForm_Est_Desc& d, const QString& text) {
    d.Edit_elmtos->setText(text);
    d.AddButn->click();
}

} // namespace

TEST_F(TypedRoad, TypedValuesGiveTheReportAndTheChart) {
    QTemporaryDir dir;
    const QString image = dir.filePath("grafico.png");
    prompts.files.push_back(image);
    Form_Est_Desc().ListBox_Amost->addItem("99");   // left from an earlier use: emptied by the road
    driver.on<TDialogodeanal>([](TDialogodeanal& d) {
              // Unlike ArquivoRunsTheDataFileRoadInstead, where descriptiveFileRoad() is set, the
              // file choice is expected to be disabled here.
              EXPECT_FALSE(d.Arquivo->isEnabled());
              d.Digitar->setChecked(true);
              d.OKBtn->click();
          })
        .on<TForm_Est_Desc>([](TForm_Est_Desc& d) {
            EXPECT_EQ(d.Label_n->text(), "0");
            EXPECT_EQ(d.ListBox_Amost->count(), 0);
            // Ten values (1, 2 twice, 3 three times, 4 twice, 5, 9) give n = 10, the count the
            // report is checked for below.
            for (const char* v : {"1", "2", "2", "3", "3", "3", "4", "4", "5", "9"}) typeAndAdd(d, v);
            // Texts that are no finite number are refused and emptied.
            for (const char* refused : {"abc", "nan", "inf", "-1e5000", "1e4000"}) {
                typeAndAdd(d, refused);
                EXPECT_TRUE(d.Edit_elmtos->text().isEmpty()) << refused;
                EXPECT_EQ(d.Label_n->text(), "10") << refused;
            }
            // A comma decimal with a point as thousands separator gets its own message, the sixth
            // prompt, and unlike the refusals above it leaves the text in the edit.
            d.Edit_elmtos->setText("1.234,5");
            QTest::keyClick(d.Edit_elmtos, Qt::Key_Return);   // refused, the text stays
            EXPECT_EQ(d.Edit_elmtos->text(), "1.234,5");
            typeAndAdd(d, "7");
            d.ListBox_Amost->setCurrentRow(10);    // "7" is removed again
            d.RemoveBtn->click();
            // Adding 7 made n 11; removing row 10, the eleventh item, brings it back to 10.
            EXPECT_EQ(d.Label_n->text(), "10");
            d.ButtOKEStDesc->click();
        })
        .on<TForm_est_Desc_graf>([](TForm_est_Desc_graf& g) {
            // Three classes and an empty class on either side.
            EXPECT_EQ(g.barCount(), 5);
            EXPECT_EQ(g.lineCount(), 5);
            // Ver_Series2 hides only the bars, and the line keeps its five points; Ver_2Series
            // brings the bars back.
            g.Ver_Series2->click();
            EXPECT_EQ(g.barCount(), 0);
            EXPECT_EQ(g.lineCount(), 5);
            g.Ver_2Series->click();
            EXPECT_EQ(g.barCount(), 5);
            g.Bt_Legenda->click();
            g.Bt_Legenda->click();
            g.Bt_Legenda->click();
            g.Bt_Legenda->click();
            EXPECT_EQ(g.legendPosition(), 1);
            // Each value takes effect on Return: 150 yields a distance of 12, while 30 is taken as
            // typed.
            g.ED_ls->setText("150");
            QTest::keyClick(g.ED_ls, Qt::Key_Return);
            EXPECT_EQ(g.bottomLabelDistance(), 12);
            g.ED_ls->setText("30");
            QTest::keyClick(g.ED_ls, Qt::Key_Return);
            EXPECT_EQ(g.bottomLabelDistance(), 30);
            // Salvar takes the next name from prompts.files, the PNG path pushed above, and adds
            // the "Salvar" entry that ends the expected messages.
            g.Salvar->click();
            g.Bt_Sair->click();
        });
    // Runs the chain of modal forms; driver.finished() below tells whether every handler ran.
    runDescriptiveStatisticsRoad();
    EXPECT_TRUE(driver.finished()) << driver.errors.join(", ").toStdString();
    // Five real-number messages, one per refused text, then the separator message, then the save
    // prompt.
    EXPECT_EQ(prompts.messages(), (QStringList{"O valor deve ser um número real!", "O valor deve ser um número real!",
                                               "O valor deve ser um número real!", "O valor deve ser um número real!",
                                               "O valor deve ser um número real!",
                                               "O valor deve ser um número real,\ncom vírgula ou ponto como separador decimal e sem separador de milhares!",
                                               "Salvar"}));
    // The n line pads its value to a fixed column: the label, 16 more spaces, then 10 and CRLF.
    EXPECT_NE(report.text().find("n:                    " + std::string(16, ' ') + "10\r\n"), std::string::npos);
    EXPECT_EQ(report.timesShown(), 1);
    // The chart is saved in the format its name says.
    QFile saved(image);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.read(4), QByteArray("\x89PNG"));
}

TEST_F(TypedRoad, OneValueGivesTheWarningAndNoChart) {
    driver.on<TDialogodeanal>([](TDialogodeanal& d) { d.OKBtn->click(); })
        .on<TForm_Est_Desc>([](TForm_Est_Desc& d) {
            typeAndAdd(d, "4");
            d.ButtOKEStDesc->click();
        });
    runDescriptiveStatisticsRoad();
    EXPECT_TRUE(driver.finished()) << driver.errors.join(", ").toStdString();
    // A single value stops the road with the n > 1 warning, before any report or chart.
    EXPECT_EQ(prompts.messages(),
              QStringList{"O  valor  deve  n  ser  >  1.  Seu  arquivo\nprovavelmente não está digitado devidamente!"});
    EXPECT_TRUE(report.text().empty());
    EXPECT_EQ(report.timesShown(), 0);
}

// Three classes of width 50 with midpoints 50, 100 and 150 give five points: an empty class at 0
// before and one at 200 after, each one width away.
TEST(TypedSampleChart, PointsAddAnEmptyClassOnEitherSide) {
    ClassTable t;
    t.width = 50;
    t.classes = {{25, 75, 50, 3, 0.3L}, {75, 125, 100, 6, 0.6L}, {125, 175, 150, 1, 0.1L}};
    const std::vector<ChartPoint> p = chartPoints(t);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 0);
    EXPECT_EQ(p[2].y, 6);
    EXPECT_EQ(p[4].x, 200);
    // Labels are six characters wide; the first three points show two decimals, while the point at
    // index 3 prints 150 without any.
    EXPECT_EQ(p[0].label, "  0.00");
    EXPECT_EQ(p[2].label, "100.00");
    EXPECT_EQ(p[3].label, "   150");
}

TEST_F(TypedRoad, ArquivoRunsTheDataFileRoadInstead) {
    int fileRoads = 0;
    // Replaces the file road with a counter, so choosing Arquivo is seen to call it exactly once
    // without reading any file.
    descriptiveFileRoad() = [&] { ++fileRoads; };
    driver.on<TDialogodeanal>([](TDialogodeanal& d) {
        EXPECT_TRUE(d.Arquivo->isEnabled());
        d.Arquivo->setChecked(true);
        d.OKBtn->click();
    });
    runDescriptiveStatisticsRoad();
    // Restored so that later tests see no file road and find the dialog back on Digitar.
    descriptiveFileRoad() = nullptr;
    Dialogodeanal().Digitar->setChecked(true);
    EXPECT_TRUE(driver.finished()) << driver.errors.join(", ").toStdString();
    EXPECT_EQ(fileRoads, 1);
    EXPECT_TRUE(report.text().empty());
}

// "&Estatísticas descritivas" empties the report for the new sample, but never a report not
// saved: the second sample's report goes into a window of its own, captioned with its number,
// and the first stays byte for byte where it was.
TEST(TypedRoadReport, ASecondSampleLeavesTheFirstUnsavedReportWhole) {
    test::ScopedPrompts prompts;
    setFormReport(nullptr);   // the roads' report, as from the menu
    FormNotaRich().clear();
    roadReport().clear();
    // Each call uses a fresh driver and prepares a new report, returning the number prepareReport
    // assigns to it.
    const auto describe = [&] {
        DialogDriver driver;
        driver.on<TDialogodeanal>([](TDialogodeanal& d) {
                  d.Digitar->setChecked(true);
                  d.OKBtn->click();
              })
            .on<TForm_Est_Desc>([](TForm_Est_Desc& d) {
                for (const char* v : {"12.5", "13", "11.75", "14.25", "12"}) typeAndAdd(d, v);
                d.ButtOKEStDesc->click();
            })
            .on<TForm_est_Desc_graf>([](TForm_est_Desc_graf& g) { g.Bt_Sair->click(); });
        const int n = prepareReport(ReportRoad::EstatisticasDescritivas);
        runDescriptiveStatisticsRoad();
        EXPECT_TRUE(driver.finished()) << driver.errors.join(", ").toStdString();
        return n;
    };
    describe();
    TFormNotaRich& shared = FormNotaRich();
    ASSERT_EQ(roadReport().window(), &shared);
    const std::string first = shared.text();
    ASSERT_NE(first.find("        12.00000000\r\n"), std::string::npos) << first;
    ASSERT_NE(first.find("Moda:"), std::string::npos) << first;

    // The shared window now holds an unsaved report, so the second run's roadReport() must point
    // at a window of its own.
    const int n = describe();
    TFormNotaRich* own = roadReport().window();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, &shared);
    EXPECT_EQ(shared.text(), first);
    EXPECT_EQ(own->text(), first);   // the same sample, whole
    EXPECT_EQ(own->windowTitle(), QStringLiteral("Relatório %1").arg(n));
    EXPECT_TRUE(prompts.asked.empty());

    // Marked unmodified before closing, and the shared window is hidden and emptied, so later
    // tests start with an empty report.
    own->Modificado = false;
    own->close();
    shared.hide();
    shared.clear();
}
