// Bootstrap comparisons with the default 2,000 resamples on a one-way table of 10,000 rows in 20
// levels: each procedure draws 20,000 level-and-observation pairs per resample (40 million pairs
// in all) and analyses every resample; the Scott-Knott-like one draws again for every partition
// of every resample. Each runs on one thread and on every core (argument 0); the Tukey-like one
// also on 2, 4 and 8 threads.
// Goals for the Tukey-like procedure: on 8 threads at least 50 times as fast as the same
// comparisons written as vectorised R (bootstrap_bench.R beside this file), at least 4 times as
// fast as on one thread on an idle machine, and never slower than one thread on a loaded one. Its runs print the program's seconds (s), the R script's seconds
// measured in the same run (R_s) and their ratio (vezes_R); without Rscript their label says the
// comparison was skipped. Runs on more than one thread print their speed-up over the one-thread
// run just before (vezes_1_thread).
// A table of 1,000 levels (10 rows each) with 200 resamples shows that the all-pairs counting
// stays linear in the number of pair statistics.
// Every run also prints the processor time it took on all its threads (cpu_s) and the machine's
// load over the last minute when it ended (carga_1min): on a loaded machine the speed-up says
// little, and the processor time shows whether the threads cost more work than one.
#include "anova/bootstrap_engine.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"
#include "shell/random.h"
#include "one_way_table.h"
#include "process_usage.h"
#include "silent_prompts.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace quorel;
using namespace quorel::anova::boot;

constexpr int kRows = 10'000;
constexpr int kLevels = 20;
constexpr int kResamples = 2000;

DataTable& oneWayTable() {
    static DataTable* t = bench::makeOneWayTable(kRows, kLevels, 77, [](int a) { return 0.05 * a; });
    return *t;
}

DataTable& thousandLevels() {
    static DataTable* t = bench::makeOneWayTable(kRows, 1000, 78, [](int a) { return 0.002 * a; });
    return *t;
}

// Seconds the R script takes on the 20-level table, or a negative number without Rscript.
double rSeconds() {
    static const double seconds = [] {
        if (std::system("Rscript --version >/dev/null 2>&1") != 0) return -1.0;
        namespace fs = std::filesystem;
        // Beside this file, whose name the compiler may give relative to the build directory
        // (the one above the benchmark's own).
        const fs::path fonte = fs::path(__FILE__).parent_path() / "bootstrap_bench.R";
        fs::path script = fonte;
        std::error_code erro;
        const fs::path programa = fs::read_symlink("/proc/self/exe", erro);
        if (!fs::exists(script) && !erro) script = programa.parent_path().parent_path() / fonte;
        if (!fs::exists(script)) return -1.0;
        const fs::path csv = fs::temp_directory_path() / "quorel_bootstrap_bench.csv";
        {
            std::ofstream out(csv);
            out << "Trat,y\n";
            const DataTable& t = oneWayTable();
            char line[64];
            for (int r = 0; r < t.recordCount(); ++r) {
                std::snprintf(line, sizeof line, "%.17g,%.17g\n", t.numberAt(r, 0), t.numberAt(r, 1));
                out << line;
            }
        }
        const std::string command =
            "Rscript '" + script.string() + "' '" + csv.string() + "' " + std::to_string(kResamples) + " 2>/dev/null";
        double s = -1;
        if (FILE* p = popen(command.c_str(), "r")) {
            if (std::fscanf(p, "%lf", &s) != 1) s = -1;
            pclose(p);
        }
        fs::remove(csv);
        return s;
    }();
    return seconds;
}

// Seconds per run of the last one-thread run of each procedure, for the speed-up of the runs on
// more threads that follow it.
std::map<int, double>& umThread() {
    static std::map<int, double> t;
    return t;
}

void run(benchmark::State& state, Procedimento procedimento, DataTable& table, int resamples, bool compareWithR) {
    BootOptions o;
    o.Indice_Classe = 0;
    o.Indice_Resposta = 1;
    o.N_Boot = resamples;
    o.procedimento = procedimento;
    o.controle = "1";
    o.threads = static_cast<int>(state.range(0));
    bench::SilentPrompts silent;
    double elapsed = 0, cpu = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = bench::processCpuSeconds();
        globalRandom().seed(1);
        StringReportSink report;
        Analisar(o, table, report, silent);
        benchmark::DoNotOptimize(report.text().size());
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += bench::processCpuSeconds() - cpu0;
    }
    const double seconds = elapsed / static_cast<double>(state.iterations());
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    double carga[1] = {0};
    if (getloadavg(carga, 1) == 1) state.counters["carga_1min"] = carga[0];
    const int chave = static_cast<int>(procedimento) * 2 + (&table == &oneWayTable() ? 0 : 1);
    if (o.threads == 1) umThread()[chave] = seconds;
    else if (umThread().count(chave)) state.counters["vezes_1_thread"] = umThread()[chave] / seconds;
    if (!compareWithR) return;
    state.counters["s"] = seconds;
    if (rSeconds() > 0) {
        state.counters["R_s"] = rSeconds();
        state.counters["vezes_R"] = rSeconds() / seconds;
    } else {
        state.SetLabel("sem Rscript: comparação com R não feita");
    }
}

void BM_Controle(benchmark::State& state) { run(state, Procedimento::Controle, oneWayTable(), kResamples, false); }
void BM_Tukey(benchmark::State& state) { run(state, Procedimento::Tukey, oneWayTable(), kResamples, true); }
void BM_SNK(benchmark::State& state) { run(state, Procedimento::SNK, oneWayTable(), kResamples, false); }
void BM_ScottKnott(benchmark::State& state) { run(state, Procedimento::ScottKnott, oneWayTable(), kResamples, false); }
void BM_Tukey1000Levels(benchmark::State& state) { run(state, Procedimento::Tukey, thousandLevels(), 200, false); }
void BM_ScottKnott1000Levels(benchmark::State& state) { run(state, Procedimento::ScottKnott, thousandLevels(), 200, false); }

BENCHMARK(BM_Controle)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tukey)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SNK)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScottKnott)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tukey1000Levels)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScottKnott1000Levels)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
