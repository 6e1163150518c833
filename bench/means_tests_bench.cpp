// Tests of means on a large one-way design: 1,000,000 rows, 50 levels. Target: Tukey and
// Scott-Knott together (level means from the table store, the tests and the tables of means)
// under 0.3 s. SNK, with one studentized-range quantile per span, is measured beside them.
#include "data/data_table.h"
#include "engines/anova/anova_state.h"
#include "engines/anova/line_tests.h"
#include "engines/anova/sums_of_squares.h"
#include "engines/anova/table_store.h"
#include "numerics/report_sink.h"
#include "one_way_table.h"
#include "silent_prompts.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace quorel;

constexpr int kRows = 1'000'000;
constexpr int kLevels = 50;

DataTable& oneWayTable() {
    static DataTable* t = bench::makeOneWayTable(kRows, kLevels, 2024, [](int a) { return 0.02 * a * a; });
    return *t;
}

// An analysis whose table has been computed, ready for the tests of line 1.
struct PreparedRun {
    anova::AnovaState st;
    anova::TableStore store;
    StringReportSink out;
    bench::SilentPrompts prompts;
    anova::AnovaRun run{st, store, out, prompts};

    explicit PreparedRun(std::initializer_list<int> codes) {
        st.lines = {"Trat", "Fim"};
        st.Num_FV = 2;
        st.Num_Erros = 1;
        st.Tipo_FV[1] = anova::KindMain;
        st.Tipo_FV[2] = anova::KindError;
        st.responses = {"y"};
        st.Num_Var = 1;
        for (int c : codes) {
            const auto k = ++st.Opcao_FV[1][0];
            st.Opcao_FV[1][k] = static_cast<std::uint8_t>(c);
            st.Alpha_FV[1][k] = 0.05L;
        }
        anova::Grava_Tab1(st, oneWayTable(), prompts, store);
        anova::Totais_Resposta(run, 1, 1);
        anova::SQ_Modelo(run, 1, 1);
        anova::SQ_Residuo(st);
    }
};

void runTests(benchmark::State& state, std::initializer_list<int> codes) {
    PreparedRun p(codes);
    for (auto _ : state) {
        p.out.clear();
        anova::Executa_Opcoes(p.run, 1, 1, 1);
        benchmark::DoNotOptimize(p.out.text().size());
    }
}

void BM_TukeyAndScottKnottMillionRows(benchmark::State& state) {
    runTests(state, {anova::TestTukey, anova::TestScottKnott});
}
BENCHMARK(BM_TukeyAndScottKnottMillionRows)->Unit(benchmark::kMillisecond);

void BM_SnkMillionRows(benchmark::State& state) { runTests(state, {anova::TestSNK}); }
BENCHMARK(BM_SnkMillionRows)->Unit(benchmark::kMillisecond);

} // namespace
