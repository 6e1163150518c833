// Bootstrap comparisons with the default 2,000 resamples. A one-way table of 10,000 rows in 20
// levels: each procedure draws 20,000 level-and-observation pairs per resample (40 million pairs
// in all) and analyses every resample. Targets, the levels and observations read from the table
// included: the control, Tukey-like and SNK-like procedures under 1 s each; the Scott-Knott-like
// one, which draws again for every partition of every resample (about five times as many
// numbers here), under 3 s.
#include "anova/bootstrap_engine.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"
#include "shell/random.h"
#include "one_way_table.h"
#include "silent_prompts.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace quorel;
using namespace quorel::anova::boot;

constexpr int kRows = 10'000;
constexpr int kLevels = 20;

DataTable& oneWayTable() {
    static DataTable* t = bench::makeOneWayTable(kRows, kLevels, 77, [](int a) { return 0.05 * a; });
    return *t;
}

void run(benchmark::State& state, Procedimento procedimento) {
    DataTable& table = oneWayTable();
    BootOptions o;
    o.Indice_Classe = 0;
    o.Indice_Resposta = 1;
    o.procedimento = procedimento;
    o.controle = "1";
    o.threads = static_cast<int>(state.range(0));
    bench::SilentPrompts silent;
    for (auto _ : state) {
        globalRandom().seed(1);
        StringReportSink report;
        Analisar(o, table, report, silent);
        benchmark::DoNotOptimize(report.text().size());
    }
}

void BM_Controle(benchmark::State& state) { run(state, Procedimento::Controle); }
void BM_Tukey(benchmark::State& state) { run(state, Procedimento::Tukey); }
void BM_SNK(benchmark::State& state) { run(state, Procedimento::SNK); }
void BM_ScottKnott(benchmark::State& state) { run(state, Procedimento::ScottKnott); }

BENCHMARK(BM_Controle)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tukey)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SNK)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScottKnott)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
