// Descriptive statistics of a data file on a million-row table: the whole table with every
// report analysis, and the run by the 1,000 levels of a text field.
#include "descriptive/descriptive_table_driver.h"
#include "large_table.h"
#include "numerics/report_sink.h"
#include "silent_prompts.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quorel;

DataTable& millionRows() {
    static DataTable* t = [] {
        auto* table = new DataTable;
        bench::makeLargeTable(*table, 1000000, 3, 1);
        return table;
    }();
    return *t;
}

desc::DescriptiveOptions everyReport() {
    desc::DescriptiveOptions o;
    o.percentiles = true;
    o.percentileRows = 100;
    o.normality = true;
    o.meanTests = o.tTest = o.signTest = o.wilcoxon = true;
    o.m0 = 250000;
    o.frequencyTable = true;
    return o;
}

void BM_WholeTableEveryAnalysis(benchmark::State& state) {
    DataTable& t = millionRows();
    bench::SilentPrompts prompts;
    desc::DescriptiveRun run;
    run.options = everyReport();
    run.fields = {0, 1};
    run.lastObs = t.recordCount();
    for (auto _ : state) {
        StringReportSink out;
        desc::runDescriptiveTable(t, run, out, prompts);
        benchmark::DoNotOptimize(out.text().size());
    }
}
BENCHMARK(BM_WholeTableEveryAnalysis)->Unit(benchmark::kMillisecond);

void BM_ByThousandTextLevels(benchmark::State& state) {
    DataTable& t = millionRows();
    bench::SilentPrompts prompts;
    desc::DescriptiveRun run;
    run.options = everyReport();
    run.fields = {0};
    run.byLevels = true;
    run.classField = 2;
    for (auto _ : state) {
        StringReportSink out;
        desc::runDescriptiveTable(t, run, out, prompts);
        benchmark::DoNotOptimize(out.text().size());
    }
}
BENCHMARK(BM_ByThousandTextLevels)->Unit(benchmark::kMillisecond);

} // namespace
