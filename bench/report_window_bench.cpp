// Appending an 80-column report to the report window, line by line, hidden and shown: the time
// per line must stay flat from a thousand to a million lines (goal: a million lines under 3 s).
// Each run ends as a road does: the event loop runs once, so the gathered text reaches the memo.
#include "windows/common/report_window.h"

#include "offscreen_app.h"

#include <QApplication>
#include <QTextDocument>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Line i of a report table: 77 characters and CR LF.
std::string reportLine(std::int64_t i) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%4lld %16.5f %16.5f  %16.5f  %15.5f    \r\n", static_cast<long long>(i % 10000),
                  i * 0.25, i * 0.125 + 3, 1.0 / (1 + i % 7), i * -0.5);
    return buf;
}

// What n of the lines take in the memo: the characters of each and one for its line end, then
// the end of the memo.
std::int64_t memoCharacters(const std::vector<std::string>& lines, std::int64_t n) {
    std::int64_t total = 1;
    for (std::int64_t i = 0; i < n; ++i) total += static_cast<std::int64_t>(lines[static_cast<std::size_t>(i % 1000)].size()) - 1;
    return total;
}

void appendLines(benchmark::State& state, bool shown) {
    quorel::bench::offscreenApp();
    const std::int64_t n = state.range(0);
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) lines.push_back(reportLine(i));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<quorel::TFormNotaRich>();
        w->setFont("Courier New", 8);
        if (shown) {
            w->show();
            QCoreApplication::processEvents();
        }
        state.ResumeTiming();
        for (std::int64_t i = 0; i < n; ++i) w->append(lines[static_cast<std::size_t>(i % 1000)]);
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (w->RichEdit1->document()->characterCount() != memoCharacters(lines, n))
            state.SkipWithError("the memo does not hold the report");
        w.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}

void BM_ReportAppendHidden(benchmark::State& state) { appendLines(state, false); }
void BM_ReportAppendShown(benchmark::State& state) { appendLines(state, true); }

BENCHMARK(BM_ReportAppendHidden)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportAppendShown)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace
