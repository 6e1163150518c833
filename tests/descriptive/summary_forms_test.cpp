/*
 * GUI tests that drive the estimation and hypothesis-test dialogs end to end, checking the report
 * text, the messages shown and the state each dialog keeps. Each test calls prepareReport,
 * registers one handler per dialog type with driver.on<>, runs a road function and then requires
 * the driver to have finished. The dialogs come from accessors such as Form_Est_Par1() and keep
 * their state between tests, so tests put radio buttons and group visibility back at their end.
 * estimationTableOpener() is a global hook that tests replace to supply a data table or to cancel
 * the open dialog.
 */
#include "descriptive/summary_intervals_form.h"
#include "descriptive/summary_tests_form.h"
#include "descriptive/table_estimation_form.h"
#include "anova/dialog_driver.h"
#include "report_lines.h"
#include "shell/app.h"
#include "shell/data_table.h"
#include "shell/main_window.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"
#include "shell/prompts.h"
#include "support/dialog_readback.h"
#include "support/scripted_prompts.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::desc;
using quorel::test::DialogDriver;
using quorel::test::col;
using quorel::test::crlf;

namespace {

// ScopedPrompts records every message and question for the test's duration, and the driver holds
// the handlers for the next road.
struct FormsFixture : ::testing::Test {
    test::ScopedPrompts prompts;
    DialogDriver driver;

    // Each test's report goes into the shared window: the report an earlier test left there is
    // let go, as after a save.
    void SetUp() override { FormNotaRich().clear(); }

    // Runs the road, then fails with the driver's collected errors, joined by commas, unless the
    // driver reports finished.
    void run(const std::function<void()>& road) {
        road();
        EXPECT_TRUE(driver.finished()) << driver.errors.join(", ").toStdString();
    }
    // The road's report, in whichever window it went.
    static std::string report() { return roadReport().text(); }
};

// Replaces the open hook so that "opening a file" loads a 9-row table with a text field Trat
// (levels A and B) and a numeric field Y, and reports success.
void useTrialFile() {
    estimationTableOpener() = [] {
        const char* trat[] = {"A", "B", "A", "B", "A", "B", "A", "B", "B"};
        const double y[] = {12.1, 14.3, 11.8, 15.2, 13.7, 12.9, 16.4, 14.8, 15.9};
        std::vector<std::vector<Value>> rows;
        for (int i = 0; i < 9; ++i) rows.push_back({QString(trat[i]), y[i]});
        test::loadTable({{"Trat", KindText}, {"Y", KindNumber}}, rows);
        return true;
    };
}

} // namespace

// The keyboard path for the mean: the first valid calculation writes the report, and a later
// refused value must neither write a second block nor clear the typed values.
TEST_F(FormsFixture, KeyboardEstimationKeepsItsReportAcrossARefusal) {
    // prepareReport returns the number that the report window's title carries.
    const int n = prepareReport(ReportRoad::Estimacao);
    EXPECT_EQ(FormNotaRich2()->windowTitle(), QStringLiteral("Relatório ") + QString::number(n));
    driver
        .on<TForm_Est_Par1>([](TForm_Est_Par1& d) {
            d.Rd_Teclado->click();
            d.Rd_Med->setChecked(true);
            d.Bt_ok->click();
        })
        .on<TForm_est_par2>([](TForm_est_par2& d) {
            // For the mean, only the fourth edit is shown, labelled as the sample variance, and
            // the level edit starts at 0.05.
            EXPECT_TRUE(d.Ed_par4->isVisible());
            EXPECT_FALSE(d.Ed_par5->isVisible());
            EXPECT_EQ(d.Ed_Par3->text(), "0.05");
            EXPECT_EQ(d.findChild<QLabel*>("par4")->text(), "Variância da amostra");
            d.Ed_par1->setText("10");
            d.Ed_par2->setText("20");
            d.Ed_par4->setText("4");
            d.Bt_Cal_rel->click();
            // A refused value shows its message; the report and the typed values stay.
            d.Ed_par2->setText("1");
            // A size of 1 is refused; the expected message names the sample size.
            d.Bt_Cal_rel->click();
            EXPECT_EQ(d.Ed_par1->text(), "10");
            d.Bt_Ok->click();
        });
    run(runEstimationRoad);
    EXPECT_EQ(prompts.messages(), QStringList{"Valor inválido para o tamanho da amostra"});
    const std::string r = report();
    EXPECT_EQ(r.rfind("Estimação de médias\r\n" + std::string(80, '-') + "\r\nMédia amostral:              " +
                          col("10.000000", 16),
                      0),
              0u)
        << r;
    // Searching again from just past the first "Média amostral" must fail, so only the accepted
    // calculation reached the report.
    EXPECT_EQ(r.find("Média amostral", r.find("Média amostral") + 1), std::string::npos);
    // The road leaves the shared report window shown; it is hidden so later tests start without
    // it.
    EXPECT_TRUE(FormNotaRich().isVisible());
    FormNotaRich().hide();
}

// Two file estimations in a row. The second reuses the chooser's file mode and expects the unsaved
// first report to stay in the shared window.
TEST_F(FormsFixture, FileEstimationOfChosenFieldsAndOfADifferenceOfMeans) {
    useTrialFile();
    prepareReport(ReportRoad::Estimacao);
    driver
        .on<TForm_Est_Par1>([](TForm_Est_Par1& d) {
            d.Rd_Arq->click();
            // Choosing the file source hides the group of interval options.
            EXPECT_TRUE(d.GpB_OP_IC->isHidden());
            d.Bt_ok->click();
        })
        .on<TForm_Est_Par4>([](TForm_Est_Par4& d) {
            d.Rd_MCVSa3->setChecked(true);
            d.Btn_Ok->click();
        })
        .on<TForm_Est_Desc1>([](TForm_Est_Desc1& d) {
            // The field list shows both table fields and the label shows the table's 9 rows;
            // selecting item 1 estimates Y alone.
            EXPECT_EQ(d.LstBox_var_name->count(), 2);
            EXPECT_EQ(d.Lbl_n_t->text(), "9");
            d.LstBox_var_name->item(1)->setSelected(true);
            d.Btn_ok1->click();
        });
    run(runEstimationRoad);
    EXPECT_EQ(report().rfind("Variável  Y\r\n    Estimação dos principais parâmetros \r\n", 0), 0u) << report();
    EXPECT_NE(report().find("Tamanho da amostra:    " + col("9", 16)), std::string::npos);
    const std::string first = report();

    // The first report is not saved: the second goes into a window of its own.
    prepareReport(ReportRoad::Estimacao);
    // Only OK is clicked here: the chooser still holds the file source set in the first run.
    driver.on<TForm_Est_Par1>([](TForm_Est_Par1& d) { d.Bt_ok->click(); })
        .on<TForm_Est_Par4>([](TForm_Est_Par4& d) {
            d.Rd_difmed->setChecked(true);
            d.Btn_Ok->click();
        })
        .on<TForm_Sel_VarClass>([](TForm_Sel_VarClass& d) {
            // Row 0 is Trat, the classifying field; the report names its levels A and B as
            // populations 1 and 2.
            d.LstBox_var_name->setCurrentRow(0);
            d.Bt_Fim->click();
        })
        .on<TForm_Est_Desc1>([](TForm_Est_Desc1& d) {
            d.LstBox_var_name->item(1)->setSelected(true);
            d.Btn_ok1->click();
        });
    run(runEstimationRoad);
    EXPECT_EQ(report().rfind("Variável classificatória Trat\r\nVariável  Y\r\nPopulação 1 :A\r\nPopulação 2 :B\r\n", 0), 0u)
        << report();
    EXPECT_NE(report().find("Situação em que as variâncias não são consideradas homogêneas"), std::string::npos);
    // The first report is unchanged in the shared window, and the second went to a different
    // window.
    EXPECT_EQ(FormNotaRich().text(), first);
    ASSERT_NE(roadReport().window(), &FormNotaRich());
    // The dialogs keep their last state after the road, including a value left in est_par2's
    // second edit as formatted by col to 20 columns.
    EXPECT_TRUE(Form_Est_Par1().Rd_difmed->isChecked());
    EXPECT_EQ(Form_est_par2().Ed_par2->text().toStdString(), col("4", 20));
    // Puts the keyboard source and the interval group back, and hides both windows, for the tests
    // that follow.
    Form_Est_Par1().Rd_Teclado->setChecked(true);
    Form_Est_Par1().GpB_OP_IC->setVisible(true);
    FormNotaRich().hide();
    roadReport().window()->hide();
}

// A level that is no number must stop the file estimation before the open hook runs. The saved
// hook and a valid level are restored at the end because both are shared.
TEST_F(FormsFixture, TableEstimationSaysWhenItsLevelIsNoNumber) {
    const std::function<bool()> opener = estimationTableOpener();
    bool opened = false;
    estimationTableOpener() = [&] { return opened = true; };
    TForm_Est_Par4& d = Form_Est_Par4();
    d.Ed_Alpha->setText("0,o5");
    // The handler is called directly, with no driver, so the refusal is checked without going
    // through a road.
    d.Btn_OkClick();
    EXPECT_FALSE(opened);   // nothing opened, nothing estimated
    EXPECT_EQ(prompts.messages(), QStringList{invalidNumberMessage("0,o5", QString::fromUtf8("Nível de significância"))});
    d.Ed_Alpha->setText("0.05");
    estimationTableOpener() = opener;
}

// A proportion test. With y = 7, n = 20 and p0 = 0.5, zc = (0.35 - 0.5) / sqrt(0.5 * 0.5 / 20) =
// -0.15 / 0.111803 = -1.341641. The later value 2 under H0 is refused with one message, and the
// first report stays.
TEST_F(FormsFixture, HypothesisTestOfAProportion) {
    const int n = prepareReport(ReportRoad::TestesDeHipoteses);
    driver
        .on<TForm_Teste_Hipo1>([](TForm_Teste_Hipo1& d) {
            d.Rd_P->setChecked(true);
            d.Bt_Sair_H->click();
        })
        .on<TForm_Teste_Hipo2>([](TForm_Teste_Hipo2& d) {
            EXPECT_EQ(d.Lb_Hip->text(), "Ho: Parâmetro igual a: ");
            // For a proportion the fourth edit is hidden.
            EXPECT_FALSE(d.P4->isVisible());
            d.P1->setText("7");
            d.P2->setText("20");
            d.Ed_Hip->setText("0.5");
            d.Bt_Cal_rel->click();
            d.Ed_Hip->setText("2");
            d.Bt_Cal_rel->click();
            d.Bt_OK->click();
        });
    run(runHypothesisTestsRoad);
    // Here the report went into the shared window, whose title ends with the number from
    // prepareReport.
    EXPECT_TRUE(FormNotaRich().windowTitle().endsWith(QString::number(n)));
    EXPECT_EQ(prompts.messages(), QStringList{"Valores inválidos de y, n..."});
    EXPECT_EQ(report().rfind("Hipóteses sobre proporções\r\n" + std::string(80, '_') + "\r\nObs. Esse teste é bilateral!", 0), 0u)
        << report();
    EXPECT_NE(report().find("z calculado. zc =           " + col("-1.341641", 18)), std::string::npos);
    // Restores the mean as the chosen test parameter.
    Form_Teste_Hipo1().Rd_Med->setChecked(true);
    FormNotaRich().hide();
}

// A cancelled open dialog ends the file estimation with no report and no question, and leaves the
// table already loaded active.
TEST_F(FormsFixture, CancelledOpenDialogEndsTheFileEstimationSilently) {
    useTrialFile();
    // Calls the hook once directly so that a table is active before the road.
    estimationTableOpener()();   // a table is open before
    estimationTableOpener() = [] { return false; };   // the user cancels the open dialog
    prepareReport(ReportRoad::Estimacao);
    driver.on<TForm_Est_Par1>([](TForm_Est_Par1& d) {
              d.Rd_Arq->click();
              d.Bt_ok->click();
          })
        .on<TForm_Est_Par4>([](TForm_Est_Par4& d) { d.Btn_Ok->click(); });
    run(runEstimationRoad);
    EXPECT_TRUE(table1().active());   // the table open before stays
    EXPECT_TRUE(report().empty());
    EXPECT_TRUE(prompts.asked.empty());
    // Back to keyboard entry with the interval group shown, as the other tests expect.
    Form_Est_Par1().Rd_Teclado->setChecked(true);
    Form_Est_Par1().GpB_OP_IC->setVisible(true);
}

// Checks every parameter entry dialog of both roads. A nonempty list from editsNarrowerThan(d, 12)
// names the edits that are narrower than twelve digits, so the expected result is the empty
// string.
TEST_F(FormsFixture, EveryEditOfTheEstimationAndTestWindowsShowsTwelveDigits) {
    // The entry window of every parameter, as the chooser leaves it; then the file estimation's.
    TForm_Est_Par1& chooser = Form_Est_Par1();
    // The radio buttons are taken from the chooser before the runs; the handler's d is the same
    // dialog, so clicking them sets that dialog's choice.
    for (QRadioButton* parameter : {chooser.Rd_Med, chooser.Rd_P, chooser.Rd_var, chooser.Rd_S, chooser.Rd_Cv, chooser.Rd_difmed}) {
        driver
            .on<TForm_Est_Par1>([parameter](TForm_Est_Par1& d) {
                d.Rd_Teclado->click();
                parameter->click();
                d.Bt_ok->click();
            })
            .on<TForm_est_par2>([parameter](TForm_est_par2& d) {
                EXPECT_EQ(test::editsNarrowerThan(d, 12).join(", ").toStdString(), "") << parameter->text().toStdString();
                EXPECT_GE(d.findChildren<QLineEdit*>().size(), 3);
                d.Bt_Ok->click();
            });
        run(runEstimationRoad);
    }
    // Resets the chooser to the mean before the hypothesis tests.
    chooser.Rd_Med->setChecked(true);
    TForm_Teste_Hipo1& tests = Form_Teste_Hipo1();
    for (QRadioButton* parameter : {tests.Rd_Med, tests.Rd_P, tests.Rd_var, tests.Rd_difmed}) {
        driver
            .on<TForm_Teste_Hipo1>([parameter](TForm_Teste_Hipo1& d) {
                parameter->setChecked(true);
                d.Bt_Sair_H->click();
            })
            .on<TForm_Teste_Hipo2>([parameter](TForm_Teste_Hipo2& d) {
                EXPECT_EQ(test::editsNarrowerThan(d, 12).join(", ").toStdString(), "") << parameter->text().toStdString();
                d.Bt_OK->click();
            });
        run(runHypothesisTestsRoad);
    }
    tests.Rd_Med->setChecked(true);
    // With the open cancelled, the road still shows the file-estimation dialog, so its edits can
    // be measured without a table.
    estimationTableOpener() = [] { return false; };   // the open dialog cancelled
    driver
        .on<TForm_Est_Par1>([](TForm_Est_Par1& d) {
            d.Rd_Arq->click();
            d.Bt_ok->click();
        })
        .on<TForm_Est_Par4>([](TForm_Est_Par4& d) {
            EXPECT_EQ(test::editsNarrowerThan(d, 12).join(", ").toStdString(), "");
            d.Btn_Ok->click();
        });
    run(runEstimationRoad);
    // Clicking the keyboard source shows the interval group again, leaving the chooser as the
    // other tests expect.
    chooser.Rd_Teclado->click();
    FormNotaRich().hide();
}
