// Breakdowns on a large table: a balanced 4 x 5 x 5 factorial with 1,000,000 rows, the line A*B*C
// broken down by A within each of the 25 combinations of B and C, with Tukey and Scott-Knott.
// Target: the whole run (copy of the columns, sums of squares, table and both breakdowns) under
// 1 s on one core.
#include "anova/anova_state.h"
#include "anova/anova_table.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"
#include "silent_prompts.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace quorel;

constexpr int kRows = 1'000'000;

DataTable& factorialTable() {
    static DataTable* t = [] {
        auto* table = new DataTable;
        std::vector<FieldDef> defs;
        for (const char* name : {"A", "B", "C", "y"}) {
            FieldDef d;
            d.name = d.label = QString::fromLatin1(name);
            d.kind = KindNumber;
            defs.push_back(d);
        }
        std::mt19937 gen(2026);
        std::normal_distribution<double> noise(0.0, 4.0);
        std::vector<DataTable::LoadedRow> rows(kRows);
        for (int r = 0; r < kRows; ++r) {
            const int a = r % 4 + 1, b = (r / 4) % 5 + 1, c = (r / 20) % 5 + 1;
            const double y = 50 + 1.5 * a * b - 0.8 * a * c + std::round(noise(gen) * 10) / 10;
            rows[static_cast<std::size_t>(r)].values = {double(a), double(b), double(c), y};
        }
        table->load(defs, std::move(rows), {}, 1);
        return table;
    }();
    return *t;
}

void BM_BreakdownOfThreeWayInteraction(benchmark::State& state) {
    DataTable& table = factorialTable();
    bench::SilentPrompts prompts;
    std::size_t reportBytes = 0;
    for (auto _ : state) {
        anova::AnovaState st;
        st.lines = {"A", "B", "C", "A*B*C", "Fim"};
        st.Num_FV = 5;
        st.Num_Erros = 1;
        const std::uint8_t kinds[] = {0, 1, 1, 1, 2, 4};
        for (int i = 1; i <= 5; ++i) st.Tipo_FV[static_cast<std::size_t>(i)] = kinds[i];
        st.Opcao_FV[4][0] = 2;
        st.Opcao_FV[4][1] = anova::TestTukey;
        st.Opcao_FV[4][2] = anova::TestScottKnott;
        st.Fator_Desdob[4][1] = st.Fator_Desdob[4][2] = 1;
        st.Alpha_FV[4][1] = st.Alpha_FV[4][2] = 0.05L;
        st.responses = {"y"};
        st.Num_Var = 1;
        StringReportSink out;
        anova::Executa_Anava(st, table, out, prompts);
        reportBytes = out.text().size();
        benchmark::DoNotOptimize(reportBytes);
    }
    state.counters["report_kB"] = static_cast<double>(reportBytes) / 1e3;
}
BENCHMARK(BM_BreakdownOfThreeWayInteraction)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
