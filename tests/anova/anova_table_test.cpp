// Analysis-of-variance tables against R 4.2, the F and CV guards, the refusals, and missing data.
#include "anova/anova_table.h"
#include "anova/sums_of_squares.h"
#include "anova/table_store.h"
#include "numerics/chi2_f.h"
#include "numerics/report_format.h"

#include "anova_fixture.h"
#include "anova_goldens.h"

#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::anova;
using namespace quorel::anova::test;

namespace {

struct GoldenCase {
    const char* name;
    Fields fields;
    std::vector<int> levels;
    const std::vector<double>* y;
    std::vector<std::string> model;
    std::string golden;
};

class GoldenTables : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTables, MatchReferenceReport) {
    const GoldenCase& c = GetParam();
    AnovaFixture fx;
    fillTable(fx.table, c.fields, design(c.levels, *c.y));
    setModel(fx.st, c.model);
    setResponses(fx.st, {{c.fields.back().first.toStdString(), {}}});
    EXPECT_EQ(fx.run(), c.golden);
    EXPECT_TRUE(fx.msg.asked.empty());
    EXPECT_FALSE(fx.st.Abandona);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, GoldenTables,
    ::testing::Values(
        GoldenCase{"RandomisedBlocks", numbers({"trat", "bloco", "y"}), {4, 3}, &kYBlocks, {"trat", "bloco"}, joinLines(golden::kBlocks)},
        GoldenCase{"Factorial3x2", numbers({"A", "B", "rep", "y"}), {3, 2, 2}, &kYFactorial, {"A", "B", "A*B"}, joinLines(golden::kFactorial)},
        GoldenCase{"Factorial2x2x3", numbers({"A", "B", "C", "rep", "y"}), {2, 2, 3, 2}, &kYThreeWay,
                   {"A", "B", "C", "A*B", "A*C", "B*C", "A*B*C"}, joinLines(golden::kThreeWay)},
        GoldenCase{"NestedBWithinA", numbers({"A", "B", "rep", "y"}), {3, 4, 2}, &kYNested, {"A", "B(A)"}, joinLines(golden::kNested)},
        GoldenCase{"SplitPlotTwoStrata", numbers({"A", "Bloco", "B", "y"}), {3, 4, 2}, &kYSplit,
                   {"A", "Bloco", "erro=A*Bloco", "B", "A*B"}, joinLines(golden::kSplitPlot)},
        GoldenCase{"LongLineWithLegend", numbers({"Variedade", "Adubacao_nitrogenada", "rep", "peso"}), {3, 2, 2}, &kYFactorial,
                   {"Variedade", "Adubacao_nitrogenada", "Variedade*Adubacao_nitrogenada"}, joinLines(golden::kLongNames)}),
    [](const ::testing::TestParamInfo<GoldenCase>& i) { return std::string(i.param.name); });

// The unequal one-way design is not a full grid: its levels are typed.
TEST(AnovaTable, OneWayUnequalReplicationWithTextLevels) {
    AnovaFixture fx;
    const char* trat[] = {"T1", "T1", "T1", "T2", "T2", "T2", "T2", "T3", "T3"};
    std::vector<std::vector<Value>> rows;
    for (std::size_t r : {4u, 0u, 8u, 2u, 6u, 1u, 7u, 3u, 5u}) rows.push_back({QString(trat[r]), kYOneWay[r]});
    fillTable(fx.table, {{"trat", KindText}, {"y", KindNumber}}, rows);
    setModel(fx.st, {"trat"});
    setResponses(fx.st, {{"y", {}}});
    EXPECT_EQ(fx.run(), joinLines(golden::kOneWay));
}

TEST(AnovaTable, SquareRootAndLogGiveThreeTables) {
    AnovaFixture fx;
    fillTable(fx.table, numbers({"trat", "bloco", "y"}), design({4, 3}, kYBlocks));
    setModel(fx.st, {"trat", "bloco"});
    setResponses(fx.st, {{"y", {1, 4}}});
    EXPECT_EQ(fx.run(), joinLines(golden::kBlocks) + joinLines(golden::kBlocksSqrt) + joinLines(golden::kBlocksLog));
}

// Lines of the residual, Fc and Pr of a run.
const Var_Q_Anava& line(const AnovaFixture& fx, int i) { return fx.st.Q_Anava[static_cast<std::size_t>(i)]; }

TEST(AnovaTable, ResidualWithoutDegreesOfFreedomLeavesEveryLineUntested) {
    // One observation per cell and the interaction in the model: nothing is left for the residual,
    // so no line has an F, a probability or a test of means, and the report says why.
    AnovaFixture fx;
    fillTable(fx.table, numbers({"trat", "bloco", "y"}), design({4, 3}, kYBlocks));
    setModel(fx.st, {"trat", "bloco", "trat*bloco"});
    setResponses(fx.st, {{"y", {}}});
    fx.st.Opcao_FV[1][0] = 1;
    fx.st.Opcao_FV[1][1] = TestTukey;
    fx.st.Alpha_FV[1][1] = 0.05L;
    const std::string report = fx.run();
    EXPECT_EQ(line(fx, 4).GL, 0);
    EXPECT_EQ(line(fx, 4).SQ, 0.0L);
    // SQ of the interaction = residual of the blocks design (R: 22.74 on 6 df).
    const std::string expected =
        "trat                    3           7.882500          2.627500          -     -\r\n"
        "bloco                   2           6.406667          3.203333          -     -\r\n"
        "trat*bloco              6          22.740000          3.790000          -     -\r\n"
        "erro                    0           0.000000                 -\r\n" +
        std::string(80, '-') + "\r\nTotal corrigido        11          37.029167\r\n" + std::string(80, '-') +
        "\r\nCV  (%) =                  -\r\n"
        "Média geral:         26.5083333      Número de observações:           12\r\n" +
        std::string(80, '-') +
        "\r\nObs. Sem teste F para trat: o erro não tem graus de liberdade.\r\n"
        "Obs. Sem teste F para bloco: o erro não tem graus de liberdade.\r\n"
        "Obs. Sem teste F para trat*bloco: o erro não tem graus de liberdade.\r\n" +
        std::string(80, '-') + "\r\n\r\n\r\n\r\n\r\n"
        "Obs. O teste 1 da FV trat não foi feito: o erro não tem graus de liberdade.\r\n\r\n\r\n";
    ASSERT_GT(report.size(), expected.size());
    EXPECT_EQ(report.substr(report.size() - expected.size()), expected) << report;
    EXPECT_TRUE(fx.msg.asked.empty());
}

// The sums of squares and mean squares of a table share one notation: fixed unless some value that
// is not zero would lose its digits there (below 1e-6 or above 1e9).
TEST(AnovaTable, OneNotationForTheWholeTable) {
    struct Case {
        std::vector<long double> valores;
        bool cientifica;
    };
    const Case cases[] = {
        {{0, 1.5L, 37.029167L}, false},          // a zero prints as 0.000000 beside the others
        {{1e-6L, 1e9L}, false},                  // the bounds themselves are fixed
        {{3.6e-9L, 1.5e-8L, 1.9e-8L}, true},     // measurements of 1e-8: the total too
        {{0, 5.0L, 9.9e-7L}, true},
        {{2e9L, 1e3L}, true},
        {{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Notacao_Cientifica(c.valores), c.cientifica) << c.valores.size();
    EXPECT_EQ(Formata_SQ(0, 18, false), "          0.000000");
    EXPECT_EQ(Formata_SQ(0, 18, true), " 0.000000000E+0000");
    EXPECT_EQ(Formata_SQ(3.63834187e-9L, 18, true), " 3.638341870E-0009");
}

TEST(AnovaTable, GeneralMeanZeroGivesCvZero) {
    AnovaFixture fx;
    const std::string report = fx.runOneWay({{1.0, -3.0}, {1.0, -1.0}, {2.0, 1.0}, {2.0, 3.0}});
    EXPECT_EQ(fx.st.Media_Geral, 0.0L);
    EXPECT_NE(report.find("CV  (%) =               0.00\r\n"), std::string::npos) << report;
}

TEST(AnovaTable, FcOfExactlyHundredUsesPeizerPratt) {
    // Three groups of two: QM trat = 200, QM erro = 2.
    AnovaFixture fx;
    fx.runOneWay({{1.0, 89.0}, {1.0, 91.0}, {2.0, 99.0}, {2.0, 101.0}, {3.0, 109.0}, {3.0, 111.0}});
    ASSERT_EQ(line(fx, 1).Fc, 100.0L);
    EXPECT_EQ(line(fx, 1).Pr, 1 - apf_pp(100.0L, 2, 3));
    // Both F routines are exact: R's pf(100, 2, 3, lower.tail = FALSE) = 0.0017965438636103374.
    EXPECT_NEAR(static_cast<double>(line(fx, 1).Pr), 0.0017965438636103374, 1e-15);
    // Just below the threshold the other routine is used.
    AnovaFixture below;
    below.runOneWay({{1.0, 89.0}, {1.0, 91.0}, {2.0, 99.0}, {2.0, 101.0}, {3.0, 109.0}, {3.0, 111.001}});
    ASSERT_LT(line(below, 1).Fc, 100.0L);
    EXPECT_EQ(line(below, 1).Pr, 1 - apf(line(below, 1).Fc, 2, 3));
}

// An analysis whose transformation meets a value outside its domain is not done, and says so at
// the end of the report; every other analysis runs, those after it on the same response included.
TEST(AnovaTable, LnOfZeroIsListedAsNotDoneAndTheOtherAnalysesRun) {
    AnovaFixture fx;
    std::vector<std::vector<Value>> rows = design({4, 3}, kYBlocks);
    for (auto& r : rows) r.push_back(std::get<double>(r[2]));   // z = y
    rows[5][2] = 0.0;                                            // y has a zero
    fillTable(fx.table, numbers({"trat", "bloco", "y", "z"}), rows);
    setModel(fx.st, {"trat", "bloco"});
    // y: untransformed, ln (fails), square root; z: untransformed, square root, log10.
    setResponses(fx.st, {{"y", {5, 1}}, {"z", {1, 4}}});
    const std::string report = fx.run();
    const QString illegal = QString::fromUtf8("Operação ilegal na variável resposta\nEscolha uma opção de transformação adequada para os seus dados");
    ASSERT_EQ(fx.msg.asked.size(), 1u);
    EXPECT_EQ(fx.msg.asked[0].text, illegal);
    std::size_t tables = 0;
    for (std::size_t p = report.find("TABELA DE ANÁLISE"); p != std::string::npos; p = report.find("TABELA DE ANÁLISE", p + 1)) ++tables;
    EXPECT_EQ(tables, 5u);
    const std::size_t z = report.find(" Variável analisada: z");
    ASSERT_NE(z, std::string::npos);
    const std::size_t ySqrt = report.find("SQRT ( Y )");
    EXPECT_LT(ySqrt, z);   // y's square root ran after its failed ln
    EXPECT_NE(report.find("Log10 ( Y )", z), std::string::npos);
    const std::string rule(80, '-');
    const std::string note = rule + "\r\nAnálises não feitas:\r\n y, Logarítmo neperiano de Y  - Ln( Y ): "
                             "a variável tem valores fora do domínio da transformação.\r\n" + rule + "\r\n";
    ASSERT_GE(report.size(), note.size());
    EXPECT_EQ(report.substr(report.size() - note.size()), note);
    EXPECT_EQ(report.find("Ln( Y )"), report.find("Ln( Y )", report.find(note)));   // named only in the note
    EXPECT_FALSE(fx.st.Abandona);
}

TEST(AnovaTable, UnknownFactorNamesRefuseTheModelNamingThem) {
    struct Case {
        std::vector<std::string> model;
        const char* names;
    };
    const Case cases[] = {
        {{"trat", "trat*Bloco"}, "Não é campo do arquivo: \"Bloco\""},
        {{"Trat", "bloco", "Trat*blocos(Trat)"}, "Não são campos do arquivo: \"Trat\", \"blocos\""},
    };
    for (const Case& c : cases) {
        AnovaFixture fx;
        fillTable(fx.table, numbers({"trat", "bloco", "y"}), design({4, 3}, kYBlocks));
        setModel(fx.st, c.model);
        setResponses(fx.st, {{"y", {}}});
        EXPECT_EQ(fx.run(), "");
        ASSERT_EQ(fx.msg.asked.size(), 1u);
        EXPECT_EQ(fx.msg.asked[0].text,
                  QString::fromUtf8("Fontes de variação com digitação errada, \nou faltando * ou parenteses!\n") + QString::fromUtf8(c.names));
        EXPECT_TRUE(fx.st.Abandona);
    }
}

// Missing values: the table is the one of the same data without those rows.
TEST(AnovaTable, MissingResponseOrFactorEqualsRowsDeleted) {
    struct Case {
        std::vector<int> levels;
        const std::vector<double>* y;
        Fields fields;
        std::vector<std::string> model;
        std::size_t row, column;
    };
    const Case cases[] = {
        {{4, 3}, &kYBlocks, numbers({"trat", "bloco", "y"}), {"trat", "bloco"}, 5, 2},
        {{3, 2, 2}, &kYFactorial, numbers({"A", "B", "rep", "y"}), {"A", "B", "A*B"}, 7, 0},
        {{3, 4, 2}, &kYSplit, numbers({"A", "Bloco", "B", "y"}), {"A", "Bloco", "erro=A*Bloco", "B", "A*B"}, 3, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<Value>> rows = design(c.levels, *c.y);
        AnovaFixture withMissing, deleted;
        std::vector<std::vector<Value>> holed = rows;
        holed[c.row][c.column] = Value{};
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(c.row));
        fillTable(withMissing.table, c.fields, holed);
        fillTable(deleted.table, c.fields, rows);
        for (AnovaFixture* fx : {&withMissing, &deleted}) {
            setModel(fx->st, c.model);
            setResponses(fx->st, {{c.fields.back().first.toStdString(), {}}});
        }
        const std::string expected = deleted.run();
        EXPECT_EQ(withMissing.run(), expected);
        EXPECT_EQ(withMissing.st.N_Obs, static_cast<long double>(rows.size()));
        EXPECT_NE(expected.find("Número de observações: " + fmtFixed(static_cast<long double>(rows.size()), 12, 0)), std::string::npos);
        EXPECT_TRUE(withMissing.msg.asked.empty());
    }
}

TEST(AnovaTable, ResponseWithoutDataWarnsAndWritesNoTable) {
    AnovaFixture fx;
    fx.st.Opcao_FV[1][0] = 1;
    fx.st.Opcao_FV[1][1] = TestTukey;
    EXPECT_EQ(fx.runOneWay({{1.0, Value{}}, {2.0, Value{}}}), "");
    ASSERT_EQ(fx.msg.asked.size(), 1u);
    EXPECT_EQ(fx.msg.asked[0].text, QString::fromUtf8("A variável em questão não possuí\ndados digitados no arquivo de dados!"));
    EXPECT_EQ(fx.st.N_Obs, 0.0L);
    EXPECT_EQ(fx.st.SQ_Total, 0.0L);
    EXPECT_EQ(fx.st.GL_Total, -1);
}

} // namespace
