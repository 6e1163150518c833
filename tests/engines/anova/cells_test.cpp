// The cells of an analysis against a plain grouping of the rows in the test: counts, means and
// within-cell sums of squares (two passes in long double), whatever road the pass takes: few
// combinations (a direct table), many (a hash of the levels), rows spread over several pieces,
// missing values left out.
#include "engines/anova/cells.h"
#include "engines/anova/progress_rows.h"
#include "engines/anova/table_store.h"

#include "anova_fixture.h"
#include "support/scripted_progress.h"

#include "numerics/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <map>
#include <random>

using namespace quorel;
using namespace quorel::anova;
using namespace quorel::anova::test;

namespace {

struct Shape {
    const char* name;
    std::size_t rows;
    std::vector<int> levels;   // of each factor
    double offset;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

// A table of factors f0, f1, ... (levels drawn at random, every 37th missing in f0) and a response
// y = offset + a small random value (every 41st missing), in column form.
void makeTable(DataTable& t, const Shape& s) {
    DataTable::Contents c;
    std::mt19937 gen(2024);
    const std::size_t F = s.levels.size();
    for (std::size_t f = 0; f <= F; ++f) {
        FieldDef d;
        d.name = d.label = f < F ? QStringLiteral("f%1").arg(f) : QStringLiteral("y");
        d.kind = KindNumber;
        c.fields.push_back(d);
        DataTable::Column col;
        col.num.resize(s.rows);
        col.null.assign(s.rows, 0);
        for (std::size_t r = 0; r < s.rows; ++r) {
            if (f < F) {
                col.num[r] = static_cast<double>(gen() % static_cast<unsigned>(s.levels[f])) * 1.5 - 7;
                if (f == 0 && r % 37 == 5) col.null[r] = 1;
            } else {
                col.num[r] = s.offset + static_cast<double>(gen() % 1000) / 64.0 + 0.1;
                if (r % 41 == 3) col.null[r] = 1;
            }
            if (col.null[r]) col.num[r] = 0;
        }
        c.columns.push_back(std::move(col));
    }
    c.rowCount = s.rows;
    c.states.assign(s.rows, DataTable::RowState::Inserted);
    c.orders.assign(s.rows, 0);
    t.load(std::move(c));
}

// The last count of rows a pass reported.
class RowsCounted : public Progress {
public:
    std::int64_t last = -1;
    void begin(const std::string&, std::int64_t) override {}
    bool step(std::int64_t done) override {
        if (done >= 0) last = done;
        return true;
    }
    void end() override {}
};

class CellsOfTheRows : public ::testing::TestWithParam<Shape> {};

TEST_P(CellsOfTheRows, MatchAPlainGrouping) {
    const Shape& s = GetParam();
    DataTable table;
    makeTable(table, s);
    const int F = static_cast<int>(s.levels.size());
    TableStore store;
    store.reset(table);
    std::vector<int> fatores;
    for (int f = 0; f < F; ++f) {
        store.loadColumn(table, f, true);
        fatores.push_back(f);
    }
    store.loadColumn(table, F, false);
    Celulas cel;
    RowsCounted rowsRead;
    quorel::test::ScopedProgress scoped(rowsRead);
    {
        ProgressoLinhas progresso("cells", static_cast<std::int64_t>(s.rows));
        ASSERT_TRUE(Soma_Celulas(store, fatores, F, 0, cel, &progresso));
    }
    EXPECT_EQ(rowsRead.last, static_cast<std::int64_t>(s.rows));   // every row counted once

    // The plain grouping: the rows of each combination of the factors' values, in order.
    std::map<std::vector<double>, std::vector<long double>> grupos;
    long double soma = 0, usadas = 0;
    for (std::size_t r = 0; r < s.rows; ++r) {
        if (table.isNullAt(static_cast<int>(r), F) || table.isNullAt(static_cast<int>(r), 0)) continue;
        std::vector<double> chave;
        for (int f = 0; f < F; ++f) chave.push_back(table.numberAt(static_cast<int>(r), f));
        grupos[chave].push_back(table.numberAt(static_cast<int>(r), F));
        soma += table.numberAt(static_cast<int>(r), F);
        ++usadas;
    }
    ASSERT_EQ(cel.size(), grupos.size());
    EXPECT_EQ(cel.N, usadas);
    EXPECT_NEAR(static_cast<double>(cel.referencia + cel.mediaGeral - soma / usadas), 0.0, 1e-9 * std::max(1.0, s.offset));
    std::size_t c = 0;
    for (const auto& [chave, ys] : grupos) {
        SCOPED_TRACE(c);
        for (int f = 0; f < F; ++f) EXPECT_EQ(store.level(f, cel.nivelDe(c, static_cast<std::size_t>(f))).valor, chave[static_cast<std::size_t>(f)]);
        long double m = 0, w = 0;
        for (long double y : ys) m += y - ys[0];
        m = m / static_cast<long double>(ys.size()) + ys[0];
        for (long double y : ys) w += (y - m) * (y - m);
        EXPECT_EQ(cel.n[c], static_cast<long double>(ys.size()));
        EXPECT_NEAR(static_cast<double>(cel.referencia + cel.media[c] - m), 0.0, 1e-9 * std::max(1.0, s.offset));
        EXPECT_NEAR(static_cast<double>(cel.dentro[c] - w), 0.0, 1e-12 * std::max(1.0L, w));
        ++c;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, CellsOfTheRows,
                         ::testing::Values(Shape{"FewCombinations", 5000, {3, 4}, 0},
                                           Shape{"ManyCombinationsHashed", 5000, {60, 60, 60}, 1e6},
                                           Shape{"RowsInSeveralPieces", 2'200'000, {3, 5}, 1e12},
                                           Shape{"ManyCombinationsInSeveralPieces", 1'100'000, {70, 70, 70}, 0}),
                         [](const ::testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

// Asked to stop, a pass stops and says so.
TEST(Cells, PassStopsWhenAsked) {
    DataTable table;
    makeTable(table, Shape{"", 5000, {3, 4}, 0});
    TableStore store;
    store.reset(table);
    store.loadColumn(table, 0, true);
    store.loadColumn(table, 1, true);
    store.loadColumn(table, 2, false);
    quorel::test::ScriptedProgress progress;
    progress.stopAtCall = 1;
    quorel::test::ScopedProgress scoped(progress);
    ProgressoLinhas progresso("cells", 5000);
    Celulas cel;
    EXPECT_THROW(Soma_Celulas(store, {0, 1}, 2, 0, cel, &progresso), OperationCancelled);
}

// A piece that fails makes the pass fail with its own error, not as a stop asked for.
TEST(Cells, AFailingPieceFailsThePass) {
    const auto pass = [] {
        Em_Pecas(8 * kLinhasPorPeca, nullptr, [](std::size_t i, std::size_t de, std::size_t ate, auto& avanca) {
            if (i == 0) throw std::runtime_error("peça");
            for (std::size_t r = de; r < ate; r += kLinhasPorPasso)
                if (!avanca(kLinhasPorPasso)) return;
        });
    };
    EXPECT_THROW(pass(), std::runtime_error);
}

// A value outside the transformation's domain is reported, wherever it lies.
TEST(Cells, ValueOutsideTheTransformationsDomain) {
    DataTable table;
    fillTable(table, numbers({"A", "y"}), {{1.0, 4.0}, {2.0, 9.0}, {1.0, -1.0}});
    TableStore store;
    store.reset(table);
    store.loadColumn(table, 0, true);
    store.loadColumn(table, 1, false);
    Celulas cel;
    EXPECT_FALSE(Soma_Celulas(store, {0}, 1, 1, cel));   // square root of -1
    EXPECT_TRUE(Soma_Celulas(store, {0}, 1, 3, cel));    // square root of y + 1
    ASSERT_EQ(cel.size(), 2u);
    EXPECT_NEAR(static_cast<double>(cel.referencia + cel.media[0]), (std::sqrt(5.0) + 0.0) / 2, 1e-15);
}

} // namespace
