// Appending to the report window: each piece costs time in proportion to its own length, not
// to the length of the report so far.
#include "shell/report_window.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <string>

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

void BM_ReportAppendLines(benchmark::State& state) {
    app();
    const std::string line = std::string(78, '9') + "\r\n";
    for (auto _ : state) {
        quorel::TFormNotaRich w;
        w.setFont("Courier New", 8);
        for (int64_t i = 0; i < state.range(0); ++i) w.append(line);
        benchmark::DoNotOptimize(w.Modificado);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReportAppendLines)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace
