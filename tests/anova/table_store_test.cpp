// The working copy of the table: field limit, cell kinds, texts, level order and grouping.
#include "anova/sums_of_squares.h"
#include "anova/table_store.h"

#include "anova_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorel;
using namespace quorel::anova;
using namespace quorel::anova::test;

namespace {

TEST(TableStore, SixtyFieldsPassAndSixtyOneAreRefused) {
    for (int fields : {60, 61}) {
        AnovaFixture fx;
        std::vector<std::pair<QString, int>> defs;
        std::vector<Value> row;
        for (int f = 0; f < fields; ++f) {
            defs.emplace_back(QString("f%1").arg(f), KindNumber);
            row.emplace_back(static_cast<double>(f % 2 + (f == 1 ? 1 : 0)));
        }
        fillTable(fx.table, defs, {row, row, row});
        setModel(fx.st, {"f0"});
        setResponses(fx.st, {{"f1", {}}});
        TableStore store;
        const bool ok = Grava_Tab1(fx.st, fx.table, fx.msg, store);
        EXPECT_EQ(ok, fields == 60);
        EXPECT_EQ(fx.st.Abandona, fields == 61);
        if (fields == 61) {
            ASSERT_EQ(fx.msg.asked.size(), 1u);
            EXPECT_EQ(fx.msg.asked[0].text,
                      QString::fromUtf8("QuoRel não suporta arquivos com mais de 60 colunas\nPara fins de análise de variância!\n"
                                        "Quebre seu arquivo em dois, ou mais arquivos com parte das variáveis!"));
            EXPECT_EQ(store.fieldCount(), 0);
            // The engine then writes nothing.
            fx.st.Abandona = false;
            EXPECT_EQ(fx.run(), "");
        } else {
            EXPECT_TRUE(fx.msg.asked.empty());
            EXPECT_EQ(store.fieldCount(), 60);
            EXPECT_NE(fx.run().find("TABELA DE ANÁLISE"), std::string::npos);
        }
    }
}

TEST(TableStore, CellsKeepKindValueAndWholeText) {
    // Texts are kept whole (the reports cut the names they print): two texts that agree on their
    // first 30 bytes are two levels.
    DataTable t;
    const QString longText = QString(29, 'a') + QString::fromUtf8("çx");
    fillTable(t, {{"nome", KindText}, {"dose", KindNumber}, {"y", KindNumber}},
              {{QString("b"), 1.0, 2.5}, {Value{}, 3.0, 1.0}, {longText, 2.0, Value{}}, {QString(35, 'z'), Value{}, 4.0},
               {QString(36, 'z'), 2.0, 4.0}});
    AnovaState st;
    setModel(st, {"nome*dose"});
    setResponses(st, {{"y", {}}});
    quorel::test::ScriptedPrompts msg;
    TableStore store;
    ASSERT_TRUE(Grava_Tab1(st, t, msg, store));
    ASSERT_EQ(store.rowCount(), 5);

    Var_arq_ord c = store.cell(2, 1);   // row 3, second field
    EXPECT_EQ(c.tipo, CellNumber);
    EXPECT_EQ(c.valor, 2.0L);
    c = store.cell(2, 0);
    EXPECT_EQ(c.tipo, CellText);
    EXPECT_EQ(c.texto, longText.toStdString());
    EXPECT_EQ(store.cell(3, 0).texto, std::string(35, 'z'));
    EXPECT_EQ(store.cell(4, 0).texto, std::string(36, 'z'));
    EXPECT_EQ(store.levelCount(0), 4u);
    EXPECT_EQ(store.cell(1, 0).tipo, CellMissing);
    EXPECT_EQ(store.cell(3, 1).tipo, CellMissing);
    EXPECT_EQ(store.cell(2, 2).tipo, CellMissing);
    EXPECT_EQ(store.cell(0, 2).valor, 2.5L);
}

// A number field read as a key is coded as it is read: whatever road a value takes (small whole
// numbers, the bounds of that road, fractions, values far from zero, minus zero), every row's
// code is the rank of its value among the field's distinct values, asked a row at a time or a
// run of rows at a time, and a missing value has none.
TEST(TableStore, NumberKeysAreCodedByTheRankOfTheirValue) {
    const std::vector<double> values = {3,    -0.0, 4095, 4096, -1024, -1025, 0.1,  1e12 + 0.5, 2.5,  1e12 + 0.5,
                                        0.0,  3,    -7,   -1e300, 1e300, 4095, 2.5, 0.25,       -1024, 3};
    std::vector<std::vector<Value>> rows;
    for (std::size_t r = 0; r < values.size(); ++r) rows.push_back({r % 7 == 6 ? Value{} : Value{values[r]}, 1.0});
    DataTable t;
    fillTable(t, numbers({"A", "y"}), rows);
    TableStore store;
    store.reset(t);
    store.loadColumn(t, 0, true);
    std::vector<double> distinct;
    for (std::size_t r = 0; r < values.size(); ++r)
        if (r % 7 != 6 && std::find(distinct.begin(), distinct.end(), values[r]) == distinct.end()) distinct.push_back(values[r]);
    std::sort(distinct.begin(), distinct.end());
    ASSERT_EQ(store.levelCount(0), distinct.size());
    std::vector<std::uint32_t> buffer(values.size());
    const std::uint32_t* run = store.levelCodes(0, 2, values.size() - 2, buffer.data());
    for (std::size_t r = 0; r < values.size(); ++r) {
        SCOPED_TRACE(r);
        const std::uint32_t expected = r % 7 == 6 ? kNoLevel
                                                  : static_cast<std::uint32_t>(std::find(distinct.begin(), distinct.end(), values[r]) - distinct.begin());
        EXPECT_EQ(store.levelCode(0, r), expected);
        if (r >= 2) {
            EXPECT_EQ(run[r - 2], expected);
        }
        EXPECT_EQ(store.isMissing(static_cast<int>(r), 0), r % 7 == 6);
        if (r % 7 != 6) {
            EXPECT_EQ(store.number(static_cast<int>(r), 0), static_cast<long double>(values[r]));
        }
    }
}

TEST(TableStore, EmptyTableGivesEmptyStore) {
    DataTable t;
    fillTable(t, {{"A", KindNumber}, {"y", KindNumber}}, {});
    AnovaState st;
    setModel(st, {"A"});
    setResponses(st, {{"y", {}}});
    quorel::test::ScriptedPrompts msg;
    TableStore store;
    ASSERT_TRUE(Grava_Tab1(st, t, msg, store));
    EXPECT_EQ(store.rowCount(), 0);
    EXPECT_EQ(store.levelCount(0), 0u);
}

// The groups of the used rows in order, as the texts or numbers of the factors' levels, and the
// rows of each.
std::vector<std::string> sortedKeys(const std::vector<std::pair<QString, int>>& fields, const std::vector<std::vector<Value>>& rows,
                                    const std::vector<std::string>& model, std::vector<int>* counts = nullptr) {
    DataTable t;
    fillTable(t, fields, rows);
    AnovaState st;
    setModel(st, model);
    setResponses(st, {{fields.back().first.toStdString(), {}}});
    quorel::test::ScriptedPrompts msg;
    StringReportSink out;
    TableStore store;
    Grava_Tab1(st, t, msg, store);
    AnovaRun run(st, store, out, msg);
    Totais_Resposta(run, 1, 1);
    Fatores_FV(run, 0);
    Ordena_Fatores(run);
    std::vector<std::string> keys;
    for (std::size_t g = 0; g < run.Grupos.size(); ++g) {
        std::string k;
        for (std::size_t j = 0; j < run.LB_Var.size(); ++j) {
            const Var_arq_ord c = store.level(Coluna_Fator(run, static_cast<int>(j)), run.Grupos.nivelDe(g, j));
            k += (j ? "," : "") + (c.tipo == CellText ? c.texto : std::to_string(static_cast<int>(c.valor)));
        }
        keys.push_back(k);
        if (counts) counts->push_back(static_cast<int>(run.Grupos.n[g]));
    }
    return keys;
}

TEST(TableStore, TextsSortByBytesAndNumbersByValue) {
    EXPECT_EQ(sortedKeys({{"T", KindText}, {"y", KindNumber}}, {{QString("9"), 1.0}, {QString("10"), 2.0}, {QString("b"), 3.0}, {QString("B"), 4.0}},
                         {"T"}),
              (std::vector<std::string>{"10", "9", "B", "b"}));
    EXPECT_EQ(sortedKeys({{"N", KindNumber}, {"y", KindNumber}}, {{10.0, 1.0}, {9.0, 2.0}, {-1.0, 3.0}}, {"N"}),
              (std::vector<std::string>{"-1", "9", "10"}));
}

TEST(TableStore, GroupsAreRunsEqualOnEveryFactor) {
    // A=1 has no B=3: the groups (1,2) and (2,2), adjacent in key order, stay apart.
    std::vector<int> counts;
    const auto keys = sortedKeys({{"A", KindNumber}, {"B", KindNumber}, {"y", KindNumber}},
                                 {{2.0, 2.0, 1.0}, {1.0, 2.0, 2.0}, {2.0, 1.0, 3.0}, {1.0, 1.0, 4.0}, {2.0, 2.0, 5.0}, {2.0, 3.0, 6.0}},
                                 {"A*B"}, &counts);
    EXPECT_EQ(keys, (std::vector<std::string>{"1,1", "1,2", "2,1", "2,2", "2,3"}));
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 2, 1}));
}

TEST(SumsOfSquares, IncompleteInteractionIsSequentialLeastSquares) {
    // A=1 has no B=3 and the cells have unequal counts: the lines are R 4.2's anova(lm(y ~ A*B)),
    // A 0.75, B|A 7.6071428571428559, A:B|A,B 1.1428571428571452 on 1 df, residual 8 on 1 df.
    AnovaFixture fx;
    fillTable(fx.table, {{"A", KindNumber}, {"B", KindNumber}, {"y", KindNumber}},
              {{2.0, 2.0, 1.0}, {1.0, 2.0, 2.0}, {2.0, 1.0, 3.0}, {1.0, 1.0, 4.0}, {2.0, 2.0, 5.0}, {2.0, 3.0, 6.0}});
    setModel(fx.st, {"A", "B", "A*B"});
    setResponses(fx.st, {{"y", {}}});
    fx.run();
    const double sq[] = {0.74999999999999911, 7.60714285714285587, 1.14285714285714524, 7.99999999999999023};
    const int gl[] = {1, 2, 1, 1};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_NEAR(static_cast<double>(fx.st.Q_Anava[static_cast<std::size_t>(i)].SQ), sq[i - 1], 1e-13) << "line " << i;
        EXPECT_EQ(fx.st.Q_Anava[static_cast<std::size_t>(i)].GL, gl[i - 1]) << "line " << i;
    }
}

TEST(SumsOfSquares, NestedInteractionBySubsetsWithinTheNestingFactor) {
    // R 4.2: anova(lm(y ~ A + A:B + A:C + A:B:C)) on the 2 x 2 x 3 factorial data.
    AnovaFixture fx;
    fillTable(fx.table, numbers({"A", "B", "C", "rep", "y"}), design({2, 2, 3, 2}, kYThreeWay));
    setModel(fx.st, {"A", "B(A)", "C(A)", "B*C(A)"});
    setResponses(fx.st, {{"y", {}}});
    fx.run();
    const double sq[] = {17.34, 34.626666666667, 114.8, 45.283333333333, 419.01};
    const int gl[] = {1, 2, 4, 4, 12};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_NEAR(static_cast<double>(fx.st.Q_Anava[static_cast<std::size_t>(i)].SQ), sq[i - 1], 1e-9) << "line " << i;
        EXPECT_EQ(fx.st.Q_Anava[static_cast<std::size_t>(i)].GL, gl[i - 1]) << "line " << i;
    }
}

TEST(SumsOfSquares, CombinationsInLexicographicOrder) {
    AnovaState st;
    st.Comb_FV[1] = 1;
    st.Comb_FV[2] = 1;   // start for k = 2: the first call gives 1, 2
    std::vector<std::pair<int, int>> seen;
    while (Proxima_Comb(st, 4, 2)) seen.emplace_back(st.Comb_FV[1], st.Comb_FV[2]);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}));
}

} // namespace
