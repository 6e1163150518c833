#include "regression/model_selection_form.h"
#include "regression/regression_fit_form.h"
#include "regression_fixture.h"

#include "anova/dialog_driver.h"
#include "numerics/report_sink.h"
#include "shell/app.h"
#include "support/scripted_progress.h"
#include "shell/prompts.h"
#include "support/scripted_prompts.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::regression;
using namespace quorel::regression::testing;
using quorel::test::DialogDriver;
using quorel::test::ScopedPrompts;

namespace {

void useTable(const std::vector<NumberColumn>& cols) {
    RL1().openTable = [cols] {
        fillTable(table1(), cols);
        table1().setModified(false);
    };
}

void typeTerms(TRL1& f, const std::vector<QString>& terms) {
    for (const auto& t : terms) {
        f.Ed_Termo->setText(t);
        f.Ed_TermoEnter();
    }
}

void chooseResponse(TRL1& f, const QString& name) {
    for (int i = 0; i < f.LB_V_A->count(); ++i)
        if (f.LB_V_A->item(i)->text() == name) f.LB_V_A->item(i)->setSelected(true);
}

void waitFor(DialogDriver& d) {
    EXPECT_TRUE(d.finished()) << d.errors.join(", ").toStdString();
}

} // namespace

TEST(RegressionRoads, RegressionRunsFromTheDialogsToTheShownReport) {
    useTable(xzyColumns());
    ScopedPrompts p;
    StringReportSink report;
    report.append("old text");
    DialogDriver driver;
    driver.on<TRL1>([](TRL1& f) {
        EXPECT_EQ(f.LB_modelo->count(), 0);
        f.Bt_arq->click();
        ASSERT_EQ(f.LsB_V_A->count(), 3);
        // A click on a field name adds it to the term being typed.
        f.LsB_V_AClick(0);
        f.Ed_Termo->setText(f.Ed_Termo->text() + "*");
        f.LsB_V_AClick(1);
        EXPECT_EQ(f.Ed_Termo->text(), "x*z");
        f.Ed_Termo->clear();
        typeTerms(f, {"x", "z", "z^2", "x*z"});
        f.RemoverClick();   // the last term typed is the selected one
        f.LB_modelo->setCurrentRow(2);
        f.RemoverClick();   // z^2
        typeTerms(f, {"x*z"});
        EXPECT_EQ(f.Num_Termos, 3);
        chooseResponse(f, "y");
        f.Ajustar->click();
    });
    driver.on<TRL3>([](TRL3& f) {
        f.SqpI->setChecked(true);
        f.Continuar->click();
    });
    Executa_Regressao(report);
    waitFor(driver);
    EXPECT_EQ(report.timesShown(), 1);
    const std::string text = report.text();
    EXPECT_EQ(text.find("old text"), std::string::npos);
    EXPECT_EQ(text.find("b(  1): x\r\nb(  2): z\r\nb(  3): x*z\r\n"), text.find("b(  1): x"));
    // R: lm(y ~ x + z + I(x*z)) and its sequential sum of squares of x.
    EXPECT_NE(text.find("Modelo                  3     1123.757105918      374.58570197  2155.0743 0.0000 \r\n"),
              std::string::npos);
    EXPECT_NE(text.find("b              (  1)    1     1104.771030303     1104.77103030  6355.9917 0.0000 \r\n"),
              std::string::npos);
    EXPECT_TRUE(table1().controlsDisabled() == false);
    closeTableAfterRoad();
    EXPECT_FALSE(table1().active());
    RL3().SqpI->setChecked(false);
}

TEST(RegressionRoads, ARefusalReturnsToTheModelDialogWithTheFocusOnTheFault) {
    useTable(xzyColumns());
    table1().close();
    ScopedPrompts p;
    StringReportSink report;
    report.append("old text");
    // Without a file: refused, the dialog stays open on "Arquivo"; Cancelar then ends the command.
    DialogDriver driver;
    driver.on<TRL1>([](TRL1& f) {
        f.Ajustar->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.Bt_arq->hasFocus());
        f.Cancelar->click();
    });
    Executa_Regressao(report);
    waitFor(driver);
    EXPECT_EQ(p.messages(), QStringList{"Arquivo não foi ativado!"});
    EXPECT_EQ(report.text(), "old text");
    EXPECT_EQ(report.timesShown(), 0);

    // A term that cannot be read is refused and selected; once removed the fit runs.
    DialogDriver again;
    again.on<TRL1>([](TRL1& f) {
        f.Bt_arq->click();
        typeTerms(f, {"x", "x*.5", "z"});
        chooseResponse(f, "y");
        f.Ajustar->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.LB_modelo->currentRow(), 1);
        EXPECT_TRUE(f.LB_modelo->hasFocus());
        f.RemoverClick();
        f.Ajustar->click();
    });
    again.on<TRL3>([](TRL3& f) { f.Continuar->click(); });
    Executa_Regressao(report);
    waitFor(again);
    EXPECT_EQ(p.messages().last(), "Erro de sintaxe no termo \"x*.5\".");
    EXPECT_EQ(report.timesShown(), 1);
    EXPECT_EQ(report.text().find("b(  1): x\r\nb(  2): z\r\n"), report.text().find("b(  1): x"));
    EXPECT_NE(report.text().find("b(  1): x"), std::string::npos);
    EXPECT_FALSE(table1().controlsDisabled());
    closeTableAfterRoad();
}

TEST(RegressionRoads, SelectionRunsTheChosenMethodWithTheTypedLevels) {
    useTable({
        {"x1", {9.9, 4, 1.2, 0.7, 2.4, 7.9, 3.4, 9.7, 1.7, 4.6, 1.7, 2.3, 7.7, 1, 4.5}},
        {"x2", {0.4, 2.8, 0, 4.9, 1.6, 3.2, 1.5, 5, 4.5, 4.9, 0.3, 3.1, 2.5, 4.9, 1.8}},
        {"y", {15.8, 3.4, 4.1, -6.6, 2.3, 7.6, 5.5, 6.2, -3.8, -0.2, 5.9, -1.1, 9, -7.2, 5.6}},
    });
    ScopedPrompts p;
    StringReportSink report;
    DialogDriver driver;
    driver.on<TRL1>([](TRL1& f) {
        f.Bt_arq->click();
        typeTerms(f, {"x1", "x2"});
        chooseResponse(f, "y");
        f.Ajustar->click();
    });
    driver.on<TRL5>([&p](TRL5& f) {
        // Every activation starts from Backward with only the permanence level shown.
        EXPECT_TRUE(f.rd_back->isChecked());
        EXPECT_TRUE(f.Ed_alfa_p->isVisible());
        EXPECT_FALSE(f.Ed_alfa_e->isVisible());
        f.rd_forw->click();
        EXPECT_FALSE(f.Ed_alfa_p->isVisible());
        EXPECT_TRUE(f.Ed_alfa_e->isVisible());
        // A level that is no number is said, naming its field, and the dialog stays open; the
        // hidden permanence level is not looked at.
        f.Ed_alfa_p->setText("x");
        f.Ed_alfa_e->setText("0,o1");
        f.Ok->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(p.messages().last(), invalidNumberMessage("0,o1", QString::fromUtf8("Nível de significância de entrada")));
        // Typed with a decimal comma, the report repeats it with '.'.
        f.Ed_alfa_e->setText("0,01");
        f.Ok->click();
        f.Ed_alfa_p->setText("0.05");
    });
    Executa_Selecao(report);
    waitFor(driver);
    EXPECT_EQ(report.fontFamily(), "Courier New");
    EXPECT_EQ(report.fontSize(), 8);
    EXPECT_EQ(report.timesShown(), 1);
    const std::string text = report.text();
    EXPECT_EQ(text.rfind("Forward selection procedure - Passo 0\r\n\r\nPasso 0\r\nVariável x1 deve entrar no modelo a \r\n0.01 de significância! \r\n", 0), 0u);
    // Both candidates entered: the selection ends after two steps without the no-entry message.
    EXPECT_NE(text.find("Passo 1\r\nVariável x2 deve entrar no modelo a \r\n"), std::string::npos);
    EXPECT_EQ(text.find("Nenhuma"), std::string::npos);
    closeTableAfterRoad();
    EXPECT_FALSE(table1().active());
}

// The roads close the table at their end; a modified table is first offered for saving and
// Cancelar keeps it open.
TEST(RegressionRoads, ClosingAModifiedTableAsksFirst) {
    ScopedPrompts p;
    fillTable(table1(), xzyColumns());
    table1().setModified(true);
    p.answers = {Answer::Cancel};
    closeTableAfterRoad();
    EXPECT_TRUE(table1().active());
    EXPECT_EQ(p.messages(), QStringList{"Deseja salvar as alterações?"});
    p.answers = {Answer::No};
    closeTableAfterRoad();
    EXPECT_FALSE(table1().active());
}

// Stopping a long fit while its predicted values are written leaves the report as it was, says
// nothing more and shows no report.
TEST(RegressionRoads, StoppingALongFitLeavesTheReportAsItWas) {
    useTable(longLineColumns(kLongRegressionTable + 1));
    ScopedPrompts p;
    StringReportSink report;
    report.append("relatório anterior\r\n");
    // Steps of the fit first (the factorisation, then the cross products and the residuals that
    // refine it, each reporting its start and its one wave of chunks, then its end), then of the
    // predicted values: the eighth call comes after their first lines were written.
    test::ScriptedProgress progress;
    progress.stopAtCall = 8;
    test::ScopedProgress installed(progress);
    DialogDriver driver;
    driver.on<TRL1>([](TRL1& f) {
        f.Bt_arq->click();
        typeTerms(f, {"x"});
        chooseResponse(f, "y");
        f.Ajustar->click();
    });
    driver.on<TRL3>([](TRL3& f) {
        f.PR->setChecked(true);
        f.Continuar->click();
    });
    Executa_Regressao(report);
    waitFor(driver);
    EXPECT_EQ(progress.labels,
              (std::vector<std::string>{"Ajustando a regressão", "Calculando valores preditos e resíduos"}));
    EXPECT_EQ(progress.calls, 8);
    EXPECT_EQ(report.text(), "relatório anterior\r\n");
    EXPECT_EQ(report.timesShown(), 0);
    EXPECT_TRUE(p.messages().isEmpty());
    EXPECT_FALSE(table1().controlsDisabled());
    RL3().PR->setChecked(false);
    table1().setModified(false);
    closeTableAfterRoad();
}
