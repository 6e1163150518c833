#include "engines/regression/model_selection.h"
#include "engines/regression/regression_fixture.h"
#include "windows/regression/model_selection_form.h"
#include "windows/regression/regression_fit_form.h"

#include "data/table1.h"
#include "support/dialog_driver.h"
#include "support/scripted_prompts.h"

#include "numerics/report_sink.h"
#include "services/command_guard.h"
#include "support/scripted_progress.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quorel;
using namespace quorel::regression;
using namespace quorel::regression::testing;

namespace {

// Fifteen records (R: set.seed(7); y = 2 + 1.5 x1 - 2 x2 + 0.3 x3 + noise, rounded).
std::vector<NumberColumn> selectionColumns() {
    return {
        {"x1", {9.9, 4, 1.2, 0.7, 2.4, 7.9, 3.4, 9.7, 1.7, 4.6, 1.7, 2.3, 7.7, 1, 4.5}},
        {"x2", {0.4, 2.8, 0, 4.9, 1.6, 3.2, 1.5, 5, 4.5, 4.9, 0.3, 3.1, 2.5, 4.9, 1.8}},
        {"x3", {2, 0.8, 0.6, 0.6, 1.1, 2.5, 1.5, 2.4, 2.5, 1.4, 2.4, 1.1, 2.3, 1.3, 2.7}},
        {"x4", {2.6, 0.7, 6.5, 7.2, 7.7, 4.6, 5.8, 6.2, 5, 5.8, 3.1, 1.3, 1.5, 3.1, 2.2}},
        {"y", {15.8, 3.4, 4.1, -6.6, 2.3, 7.6, 5.5, 6.2, -3.8, -0.2, 5.9, -1.1, 9, -7.2, 5.6}},
    };
}

std::string run(const DataTable& t, const std::vector<std::string>& candidates, SelectionOptions opt,
                std::vector<int> responses = {4}) {
    StringReportSink sink;
    runModelSelection(sink, t, prepareTerms(t, candidates), responses, opt);
    return sink.text();
}

// The procedure's own lines, without the step reports.
std::string decisions(const std::string& report) {
    std::istringstream in(report);
    std::string line, out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool own = line.rfind("Passo ", 0) == 0 || (line.rfind("Variável ", 0) == 0 && line.rfind("Variável analisada", 0) != 0 &&
                                                         line.rfind("Variável  ", 0) != 0) ||
                         line.rfind("Nenhuma", 0) == 0 || line.rfind("(0", 0) == 0 || line.rfind("0.", 0) == 0 ||
                         line.find("selection procedure") != std::string::npos;
        if (own) out += line + "\n";
    }
    return out;
}

SelectionOptions withMethod(SelectionMethod m, const std::string& entry = "0.05") {
    SelectionOptions o;
    o.method = m;
    o.alphaEntry = entry;
    return o;
}

class ModelSelection : public ::testing::Test {
protected:
    void SetUp() override { fillTable(t, selectionColumns()); }
    DataTable t;
};

} // namespace

// Decisions follow R's drop1(..., test = "F") at each step: x4 (F 0.0013, Pr 0.972), then x3
// (F 1.50, Pr 0.246) leave; x1 and x2 stay (Pr < 1e-9).
TEST_F(ModelSelection, BackwardEliminationRemovesTheWeakestNonSignificantTerm) {
    const std::string r = run(t, {"x1", "x2", "x3", "x4"}, {});
    EXPECT_EQ(decisions(r),
              "Backward selection procedure - Passo 0\n"
              "Passo 1\nVariável x4 deve sair do modelo a\n0.05 de probabilidade\n"
              "Passo 2\nVariável x3 deve sair do modelo a\n0.05 de probabilidade\n");
    // Partial test of x4 in the full model: R drop1 sum of squares 0.00069770116, F 0.00130.
    EXPECT_NE(r.find("b              (  4)    1        0.000697701        0.00069770     0.0013 0.9720 \r\n"),
              std::string::npos);
    // Three step reports: four, three and two terms.
    std::size_t reports = 0;
    for (std::size_t at = r.find("Variável analisada: y"); at != std::string::npos; at = r.find("Variável analisada: y", at + 1))
        ++reports;
    EXPECT_EQ(reports, 3u);
    EXPECT_EQ(r.find("b(  3): x3\r\nb(  4): x4"), r.find("b(  3): x3"));
}

// add1(..., test = "F"): x1 enters (F 18.46), then x2 (F 412.4); x3 (Pr 0.246) and x4 (0.880)
// do not reach 0.05.
TEST_F(ModelSelection, ForwardSelectionEntersTheLargestSignificantF) {
    SelectionOptions o = withMethod(SelectionMethod::Forward);
    o.alphaPermanence = "não usado";
    const std::string r = run(t, {"x1", "x2", "x3", "x4"}, o);
    EXPECT_EQ(decisions(r),
              "Forward selection procedure - Passo 0\n"
              "Passo 0\nVariável x1 deve entrar no modelo a \n0.05 de significância! \n"
              "Passo 1\nVariável x2 deve entrar no modelo a \n0.05 de significância! \n"
              "Passo 2\nNenhuma outra variável alcançou o nível de significância \n(0.05) para entrar no modelo!\n");
    EXPECT_NE(r.find("    Variáveis do modelo e codificaçõo usada \r\n"), std::string::npos);
    EXPECT_NE(r.find("0.05 de significância! \r\n\r\n\r\n" + std::string(80, '-') + "\r\nVariável analisada: y\r\n"),
              std::string::npos);
}

TEST_F(ModelSelection, ForwardWithoutSignificantCandidateWritesOnlyTheNoEntryMessage) {
    const SelectionOptions o = withMethod(SelectionMethod::Forward, "0.0001");
    EXPECT_EQ(run(t, {"x3", "x4"}, o),
              "Forward selection procedure - Passo 0\r\n\r\nPasso 0\r\n"
              "Nenhuma outra variável alcançou o nível de significância \r\n(0.0001) para entrar no modelo!\r\n");
}

// With entry at 0.5 x3 enters after x1 and x2 (add1 Pr 0.246) and leaves again at 0.05
// (drop1 Pr 0.246); x4 (add1 Pr 0.880) never enters.
TEST_F(ModelSelection, StepwiseRemovesATermThatLostItsSignificance) {
    const SelectionOptions o = withMethod(SelectionMethod::Stepwise, "0.5");
    const std::string r = run(t, {"x1", "x2", "x3", "x4"}, o);
    EXPECT_EQ(decisions(r),
              "Forward selection procedure - Passo 0\n"
              "Passo 0\nVariável x1 deve entrar no modelo a \n0.5 de significância! \n"
              "Passo 1\nVariável x2 deve entrar no modelo a \n0.5 de significância! \n"
              "Passo 2\nVariável x3 deve entrar no modelo a \n0.5 de significância! \n"
              "Passo 2\nVariável x3 deve sair do modelo a \n0.05 de significância! \n"
              "Passo 3\nNenhuma outra variável alcançou o nível de significância \n(0.5) para entrar no modelo!\n");
}

TEST_F(ModelSelection, TiesGoToTheLaterTermAndAnAliasedFirstTermStopsBackward) {
    const SelectionOptions f = withMethod(SelectionMethod::Forward);
    // x1 and 2*x1 give the same F: the later candidate enters; then x1 is aliased and cannot.
    const std::string fr = decisions(run(t, {"x1", "2*x1"}, f));
    EXPECT_EQ(fr.substr(0, fr.find("Passo 1")),
              "Forward selection procedure - Passo 0\nPasso 0\nVariável 2*x1 deve entrar no modelo a \n0.05 de significância! \n");
    // A constant first term is aliased with the intercept: its partial F is 0, the running minimum
    // is 0 and nothing leaves, not even x4 (Pr 0.97).
    EXPECT_EQ(decisions(run(t, {"3", "x4", "x1"}, {})), "Backward selection procedure - Passo 0\n");
    // Equal non-significant F values: the later one leaves.
    DataTable s;
    fillTable(s, {{"a", {1, 2, 3, 4, 5, 6}}, {"b", {6, 5, 4, 3, 2, 1}}, {"y", {1, 3, 2, 2, 3, 1}}});
    const std::string br = decisions(run(s, {"a^2", "b^2"}, {}, {2}));
    EXPECT_EQ(br.substr(0, br.find("0.05")), "Backward selection procedure - Passo 0\nPasso 1\nVariável b^2 deve sair do modelo a\n");
}

TEST_F(ModelSelection, BackwardThatRemovesEveryTermEndsWithoutReportingTheEmptyModel) {
    const std::string r = run(t, {"x4"}, {});
    EXPECT_EQ(decisions(r), "Backward selection procedure - Passo 0\nPasso 1\nVariável x4 deve sair do modelo a\n0.05 de probabilidade\n");
    EXPECT_EQ(r.find("Variável analisada"), r.rfind("Variável analisada"));
}

// A level must be a number from 0 to 1; anything else is refused, naming the level and the range,
// before anything is written. Only the levels the method uses are read.
TEST_F(ModelSelection, LevelOutsideZeroToOneIsRefusedBeforeAnythingIsWritten) {
    const std::string range = "\". Use um número de 0 a 1.";
    struct Case {
        SelectionMethod method;
        std::string permanence, entry, message;   // message empty: accepted
    };
    const Case cases[] = {
        {SelectionMethod::Backward, "0.05.1", "0.05", "Nível de significância de permanência inválido: \"0.05.1" + range},
        {SelectionMethod::Backward, "-1", "0.05", "Nível de significância de permanência inválido: \"-1" + range},
        {SelectionMethod::Forward, "0.05", "2", "Nível de significância de entrada inválido: \"2" + range},
        {SelectionMethod::Stepwise, "1e5000", "0.05", "Nível de significância de permanência inválido: \"1e5000" + range},
        {SelectionMethod::Stepwise, "0.1", "-0.001", "Nível de significância de entrada inválido: \"-0.001" + range},
        {SelectionMethod::Forward, "-1", "1", ""},     // the permanence level is not used going forward
        {SelectionMethod::Backward, "0", "abc", ""},   // nor the entry level going backward
        {SelectionMethod::Stepwise, "1", "0,5", ""},
    };
    for (const Case& c : cases) {
        SelectionOptions o;
        o.method = c.method;
        o.alphaPermanence = c.permanence;
        o.alphaEntry = c.entry;
        StringReportSink sink;
        try {
            runModelSelection(sink, t, prepareTerms(t, {"x1"}), {4}, o);
            EXPECT_EQ(c.message, "") << c.permanence << " " << c.entry;
            EXPECT_FALSE(sink.text().empty());
        } catch (const CommandError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_TRUE(sink.text().empty());
        }
    }
}

// A candidate without a finite value on a record (1/(x1-1) at x1 = 1, record 14) leaves that
// record out of every fit of the response: the run says so once, and every step report counts 14
// records.
TEST_F(ModelSelection, CandidateWithoutFiniteValueLeavesItsRecordOutOfEveryFit) {
    const std::string r = run(t, {"x2", "1/(x1-1)", "x1"}, {});
    const std::string note = "Obs. 1 registro deixado de fora do ajuste: termo sem valor finito\r\n"
                             "     (divisão por zero, estouro ou potência sem valor real):\r\n"
                             "     b(  2): 1/(x1-1) em 1 registro\r\n"
                             "Backward selection procedure - Passo 0\r\n";
    EXPECT_EQ(r.compare(0, note.size(), note), 0) << r;
    EXPECT_EQ(r.find("Obs. 1 registro", 1), std::string::npos);
    std::size_t reports = 0;
    for (std::size_t at = r.find("Total corrigido"); at != std::string::npos; at = r.find("Total corrigido", at + 1)) {
        EXPECT_EQ(r.compare(at, 25, "Total corrigido        13"), 0);
        ++reports;
    }
    EXPECT_GE(reports, 1u);
}

// A step whose model fits exactly is refined as the regression is: its standard errors are 0 and
// it has no tests (hand calculation: y = 1 + x + x^2 + ... + x^5 on x = 0..20, the generator of
// the NIST set Wampler1). Backward elimination cannot remove any term of an exact fit.
TEST_F(ModelSelection, StepOfAnExactFitHasZeroStandardErrors) {
    DataTable w;
    NumberColumn x{"x", {}}, y{"y", {}};
    for (int i = 0; i <= 20; ++i) {
        x.values.push_back(i);
        y.values.push_back(1 + i + i * i + i * i * i + i * i * i * i + i * i * i * i * i);
    }
    fillTable(w, {x, y});
    const std::string r = run(w, {"x", "x^2", "x^3", "x^4", "x^5"}, {}, {1});
    EXPECT_EQ(decisions(r), "Backward selection procedure - Passo 0\n");
    for (int i = 0; i <= 5; ++i)
        EXPECT_NE(r.find("b      (  " + std::to_string(i) + ")  1        1.00000000000  0.000000E+0000                  -        - \r\n"),
                  std::string::npos) << i << r;
    EXPECT_NE(r.find("Obs. Ajuste perfeito (soma de quadrados do erro nula): não há testes F e t.\r\n"), std::string::npos);
}

// Three records (tests/windows/regression/data/selection_no_error_df.R): from the empty model x1 enters at
// 0.1 (add1 Pr 0.087); with x1 in, adding x2 would leave no residual degree of freedom, so it
// cannot be tested and does not enter.
TEST_F(ModelSelection, WithoutErrorDegreesOfFreedomNoTermEntersOrLeaves) {
    DataTable three;
    fillTable(three, {{"x1", {1, 2, 3}}, {"x2", {2, 1, 5}}, {"y", {1.1, 1.9, 3.2}}});
    const std::string noDf = "não restariam graus de liberdade para o resíduo, sem os quais o teste F não pode ser feito!\r\n";
    for (SelectionMethod m : {SelectionMethod::Forward, SelectionMethod::Stepwise}) {
        SelectionOptions o = withMethod(m, "0.1");
        o.alphaPermanence = "0.1";
        const std::string r = run(three, {"x1", "x2"}, o, {2});
        EXPECT_EQ(decisions(r),
                  "Forward selection procedure - Passo 0\n"
                  "Passo 0\nVariável x1 deve entrar no modelo a \n0.1 de significância! \n"
                  "Passo 1\nNenhuma outra variável pode entrar no modelo:\n");
        EXPECT_EQ(r.substr(r.size() - noDf.size()), noDf);
    }
    // Two records: not even the first candidate can be tested.
    DataTable two;
    fillTable(two, {{"x", {1, 2}}, {"y", {3, 5}}});
    EXPECT_EQ(run(two, {"x"}, withMethod(SelectionMethod::Forward), {1}),
              "Forward selection procedure - Passo 0\r\n\r\nPasso 0\r\nNenhuma outra variável pode entrar no modelo:\r\n"
              "não restariam graus de liberdade para o resíduo, sem os quais o teste F não pode ser feito!\r\n");
    // Backward from the saturated model: its step report, then the reason it stops.
    const std::string r = run(three, {"x1", "x2"}, {}, {2});
    EXPECT_EQ(decisions(r), "Backward selection procedure - Passo 0\nPasso 1\nNenhuma variável pode ser testada para sair do modelo:\n");
    EXPECT_NE(r.find("Passo 1\r\nNenhuma variável pode ser testada para sair do modelo:\r\n"
                     "não restam graus de liberdade para o resíduo, sem os quais o teste F não pode ser feito!\r\n" +
                     std::string(80, '-') + "\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(r.find("deve sair"), std::string::npos);
}

// The records are read once for each response (its pass reports the records done); every model
// weighed is made from that pass. A run the user stops writes nothing, even after a response
// was done.
TEST_F(ModelSelection, StoppedRunWritesNothing) {
    const ModelTerms c = prepareTerms(t, {"x1", "x2", "x3", "x4"});
    for (SelectionMethod method : {SelectionMethod::Backward, SelectionMethod::Forward}) {
        quorel::test::ScriptedProgress progress;
        progress.stopAtCall = 3;   // the start of the second response's pass
        quorel::test::ScopedProgress installed(progress);
        StringReportSink sink;
        sink.append("antes");
        EXPECT_THROW(runModelSelection(sink, t, c, {4, 3}, withMethod(method, "0.5")), OperationCancelled);
        EXPECT_EQ(sink.text(), "antes");
        EXPECT_EQ(progress.labels, std::vector<std::string>{"Selecionando modelos"});
        EXPECT_EQ(progress.totals, std::vector<std::int64_t>{2 * 15});
        EXPECT_EQ(progress.calls, 3);
        EXPECT_EQ(progress.ends, 1);
    }
    // Unstopped: the start and the end of each response's pass, however many models are weighed.
    quorel::test::ScriptedProgress progress;
    quorel::test::ScopedProgress installed(progress);
    StringReportSink sink;
    runModelSelection(sink, t, c, {4}, withMethod(SelectionMethod::Forward));
    EXPECT_EQ(progress.calls, 2);
    EXPECT_FALSE(sink.text().empty());
}

// Through the dialogs: a stopped selection leaves the report window as it was, unshown.
TEST(ModelSelectionRoad, StoppedSelectionKeepsTheReport) {
    RL1().openTable = [] {
        fillTable(table1(), selectionColumns());
        table1().setModified(false);
    };
    quorel::test::ScopedPrompts prompts;
    quorel::test::ScriptedProgress progress;
    progress.stopAtCall = 1;   // the start of the pass over the records
    quorel::test::ScopedProgress installed(progress);
    StringReportSink report;
    report.append("relatório anterior");
    quorel::test::DialogDriver driver;
    driver.on<TRL1>([](TRL1& f) {
        f.Bt_arq->click();
        for (const char* term : {"x1", "x2"}) {
            f.Ed_Termo->setText(QString::fromLatin1(term));
            f.Ed_TermoEnter();
        }
        for (int i = 0; i < f.LB_V_A->count(); ++i)
            if (f.LB_V_A->item(i)->text() == QStringLiteral("y")) f.LB_V_A->item(i)->setSelected(true);
        f.Ajustar->click();
    });
    driver.on<TRL5>([](TRL5& f) { f.Ok->click(); });
    Executa_Selecao(report);
    EXPECT_TRUE(driver.finished()) << driver.errors.join(", ").toStdString();
    EXPECT_EQ(progress.calls, 1);
    EXPECT_EQ(report.text(), "relatório anterior");
    EXPECT_EQ(report.timesShown(), 0);
    EXPECT_TRUE(prompts.asked.empty());
    if (table1().active()) table1().close();
}
