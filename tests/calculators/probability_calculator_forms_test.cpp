/*
 * Tests that drive the probability calculator dialogs through their widgets and check what lands
 * in the result edit, the report and the messages. The fixture points the calculators' prompts and
 * report at a scripted prompt set and a string sink through setCalculatorContext. A modal dialog
 * is driven by queueing code with QTimer::singleShot(0, ...) before the click that opens it, so
 * that code runs inside the dialog's own loop. The forms come back from shared accessor functions,
 * so tests that show a form hide it again, and tests that change the context put it back.
 */
#include "calculators/probability_calculator_forms.h"
#include "numerics/report_sink.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"
#include "support/scripted_prompts.h"

#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <clocale>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::calc;

namespace {
struct CalcFixture : ::testing::Test {
    test::ScriptedPrompts prompts;
    StringReportSink report;
    // TearDown sets the context back to null, so no later test writes into this fixture's sinks
    // once they are destroyed.
    void SetUp() override { setCalculatorContext(&prompts, &report); }
    void TearDown() override { setCalculatorContext(nullptr, nullptr); }
};
} // namespace

TEST_F(CalcFixture, ChooserClearsReportWritesHeadingAndRunsTheChosenCalculator) {
    // The stale line must be gone after the chooser runs, which proves that choosing a
    // distribution empties the report.
    report.append("old text\r\n");
    auto& chooser = Form_Calc_Prb();
    chooser.Rbt_F->setChecked(true);
    auto& f = Form_Calc_F();
    // Queued before the OK click, this lambda runs once the F calculator's modal loop is spinning,
    // so the clicks reach the open dialog.
    QTimer::singleShot(0, [&] {
        f.Ed_v1->setText("5");
        f.Ed_v2->setText("10");
        f.Ed_fc->setText("3.33");
        f.Bt_calcular->click();
        f.Bt_calcular->click();   // blocks accumulate while the calculator stays open
        f.Bt_sair->click();
    });
    // The click returns only after Bt_sair has closed the calculator, so every check below sees
    // the finished report.
    chooser.BitBtn_OK->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    const std::string text = report.text();
    // rfind(..., 0) == 0 holds only when the heading is the very first text.
    EXPECT_EQ(text.rfind("Cálculo de probabilidade para a distribuição F\r\n", 0), 0u);
    EXPECT_EQ(text.find("old text"), std::string::npos);
    std::size_t first = text.find("P ( F >= ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("P ( F >= ", first + 1), std::string::npos);
    // Two calculations but one showing: the report is shown once per chooser run, not once per
    // block.
    EXPECT_EQ(report.timesShown(), 1);
    // Sixteen characters is "0." plus 14 decimals, for example "0.04983127579722".
    EXPECT_TRUE(f.Ed_res->text().startsWith("0") && f.Ed_res->text().size() == 16) << f.Ed_res->text().toStdString();
}

TEST_F(CalcFixture, RefusalKeepsResultAndAppendsNothing) {
    auto& n = Form_Calc_Prob4();
    n.RdBt_C_Prob->click();
    n.Ed_med->setText("0");
    n.Ed_var->setText("1");
    n.Ed_xc->setText("1.96");
    n.Bt_calcularClick();
    const QString kept = n.Ed_res->text();
    const std::string before = report.text();
    n.Ed_xc->setText("1.96,0");
    // "1.96,0" is not a number, so the result from the 1.96 run must survive untouched.
    n.Bt_calcularClick();
    EXPECT_EQ(n.Ed_res->text(), kept);
    EXPECT_EQ(report.text(), before);
    // Exactly one message means the first, valid calculation asked nothing.
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(prompts.messages()[0], QString("Valor inválido de xc!"));
}

TEST_F(CalcFixture, NormalTakesADecimalCommaAndReportsWithAPoint) {
    // As a Brazilian user runs it: the locale's comma in the dialog, points in the report.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The name is copied into a std::string because the next setlocale call may overwrite the
    // buffer it returns.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "pt_BR.UTF-8");
    auto& n = Form_Calc_Prob4();
    n.RdBt_C_Prob->click();
    n.Ed_med->setText("0");
    n.Ed_var->setText("1");
    n.Ed_xc->setText("1,96");
    n.Bt_calcularClick();
    const QString shown = n.Ed_res->text();
    n.Ed_xc->setText("1.234,5");   // a grouping mark is never guessed
    n.Bt_calcularClick();
    // Both locales are restored before any check, so later tests run under the C locale even if a
    // check fails.
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(QLocale::c());
    // R: pnorm(1.96, lower.tail = FALSE) = 0.024997895148220428, so P(X <= 1.96) = 0.975.
    EXPECT_EQ(shown, "0,02499789514822");
    const std::string text = report.text();
    EXPECT_NE(text.find("1.96000000000000"), std::string::npos) << text;
    EXPECT_NE(text.find("0.02499789514822"), std::string::npos) << text;
    // With no comma anywhere, the xc typed as "1,96" is echoed with a point.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    // Only "1.234,5" is refused; "1,96" is read as 1.96.
    EXPECT_EQ(prompts.messages(), QStringList{"Valor inválido de xc!"});
}

TEST_F(CalcFixture, ModeRadiosSwapTheEditsAndHideTheNonCentrality) {
    auto& q = Form_Calc_Qui();
    q.show();
    q.Rd_C_Q->click();
    EXPECT_FALSE(q.Ed_x2c->isVisible());
    EXPECT_TRUE(q.Ed_pr->isVisible());
    EXPECT_FALSE(q.lambda->isVisible());
    EXPECT_FALSE(q.Lambdalabel->isVisible());
    q.Ed_GL->setText("3");
    q.Ed_pr->setText("0.05");
    q.Bt_calcularClick();
    // 7.81472 is the upper 0.05 quantile of the chi-square with 3 degrees of freedom.
    EXPECT_TRUE(q.Ed_res->text().startsWith("7.81472")) << q.Ed_res->text().toStdString();
    q.Ed_x2c->setText("9");
    q.RdBt_C_Prob->click();
    EXPECT_TRUE(q.Ed_x2c->isVisible());
    EXPECT_TRUE(q.Ed_x2c->text().isEmpty());   // the value edit is emptied
    EXPECT_TRUE(q.lambda->isVisible());
    q.hide();
}

// The mode follows the radios' state however it changes (keyboard, accessibility tools), not only
// mouse clicks.
TEST_F(CalcFixture, ModeRadiosActOnEveryChangeOfState) {
    auto& t = Form_Calc_t();
    t.show();
    t.RdBt_C_Prob->setChecked(true);
    t.Ed_tc->setText("2");
    // setChecked sends no click, so this checks that the form reacts to the state change itself.
    t.Rd_C_Q->setChecked(true);
    EXPECT_FALSE(t.Ed_tc->isVisible());
    EXPECT_TRUE(t.Ed_pr->isVisible());
    EXPECT_EQ(t.mode(), Mode::Quantile);
    t.RdBt_C_Prob->setFocus();
    // A space press on the focused radio checks it through the keyboard path.
    QTest::keyClick(t.RdBt_C_Prob, Qt::Key_Space);
    EXPECT_TRUE(t.RdBt_C_Prob->isChecked());
    EXPECT_TRUE(t.Ed_tc->isVisible());
    EXPECT_FALSE(t.Ed_pr->isVisible());
    EXPECT_TRUE(t.Ed_tc->text().isEmpty());
    t.hide();
}

TEST_F(CalcFixture, LargeBinomialTableAsksFirst) {
    auto& b = Form_Dist_Bin();
    b.Edt_n->setText("2000");
    b.Edt_P->setText("0.5");
    // With n = 2000 the calculator asks first; the No answer must leave the report empty.
    prompts.answers = {Answer::No};
    b.Button1Click();
    EXPECT_TRUE(report.text().empty());
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, QString("Tamanho de amostra muito grande. Continua assim mesmo?"));
    prompts.answers = {Answer::Yes};
    b.Button1Click();
    // The sample size is right-aligned after 19 spaces of padding.
    EXPECT_NE(report.text().find("Tamanho da amostra (n) : " + std::string(19, ' ') + "2000\r\n"), std::string::npos);
}

TEST_F(CalcFixture, PoissonSingleValueGoesToResultAndReport) {
    auto& p = Form_Dist_Poi();
    p.Edit_k->setText("2");
    p.Edit_y->setText("3");
    p.Rbt_PMI->setChecked(true);
    p.Btn_CalcClick();
    // P(Y <= 3) for a Poisson with mean 2 is 0.857123460498547.
    EXPECT_TRUE(p.Edt_Res->text().startsWith("0.85712346049854")) << p.Edt_Res->text().toStdString();
    EXPECT_NE(report.text().find("P (Y <=       3) = "), std::string::npos);
}

TEST_F(CalcFixture, RoadShowsTheChooserAndPoissonTableLandsInTheReport) {
    auto& chooser = Form_Calc_Prb();
    chooser.Rbt_Poi->setChecked(true);
    auto& p = Form_Dist_Poi();
    // First the chooser's "Ok", then, inside the calculator's own modal loop, its buttons.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            p.Edit_k->setText("2.5");
            p.Button1->click();
            p.Btn_Sair->click();
        });
        chooser.BitBtn_OK->click();
    });
    test::ScriptedPrompts other;
    StringReportSink road;
    // The road runs with sinks of its own, separate from the fixture's prompts and report.
    runCalculatorRoad(other, road);
    EXPECT_EQ(road.text().rfind("Cálculo de probabilidade para a Poisson\r\n", 0), 0u);
    EXPECT_NE(road.text().find("Média (k) da Poisson:  2.500000000000000000\r\n"), std::string::npos);
    EXPECT_EQ(road.timesShown(), 1);
    EXPECT_TRUE(report.text().empty());   // the road's own report, not a previous one
    // Points the context back at the fixture's sinks before other and road go out of scope.
    setCalculatorContext(&prompts, &report);
}

// Choosing a distribution empties the report for the new calculation, but never a report not
// saved: with the first calculation's report unsaved, the second goes into a window of its own,
// and the first stays byte for byte where it was.
TEST(CalculatorRoad, ASecondChoiceLeavesTheFirstUnsavedReportWhole) {
    test::ScriptedPrompts prompts;
    // Both shared reports start empty, so the first run is the only text in them.
    FormNotaRich().clear();
    roadReport().clear();
    const auto poissonOf = [&](const char* mean) {
        auto& chooser = Form_Calc_Prb();
        chooser.Rbt_Poi->setChecked(true);
        auto& p = Form_Dist_Poi();
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                p.Edit_k->setText(mean);
                p.Button1->click();
                p.Btn_Sair->click();
            });
            chooser.BitBtn_OK->click();
        });
        // The report is prepared for this road before each run, which is where an unsaved report
        // gets kept.
        prepareReport(ReportRoad::CalculoDeProbabilidade);
        runCalculatorRoad(prompts, roadReport());
        return roadReport().window();
    };
    TFormNotaRich* firstWindow = poissonOf("2.5");
    // The first calculation goes into the main report window.
    ASSERT_EQ(firstWindow, &FormNotaRich());
    const std::string first = firstWindow->text();
    ASSERT_EQ(first.rfind("Cálculo de probabilidade para a Poisson\r\n", 0), 0u);
    ASSERT_NE(first.find("Média (k) da Poisson:  2.500000000000000000\r\n"), std::string::npos);

    TFormNotaRich* second = poissonOf("2.5");
    ASSERT_NE(second, nullptr);
    // With the first report unsaved, the second calculation must land in a separate window.
    ASSERT_NE(second, firstWindow);
    EXPECT_EQ(FormNotaRich().text(), first);
    EXPECT_EQ(second->text(), first);   // the same calculation, whole
    EXPECT_TRUE(second->isVisible());

    second->Modificado = false;
    second->close();
    FormNotaRich().hide();
    FormNotaRich().clear();
    // There is no fixture TearDown here, so the context is cleared by hand.
    setCalculatorContext(nullptr, nullptr);
}
