// Descriptive statistics of a data file. A million-row table with every report analysis, and the
// run by the 1,000 levels of a text field; and the basic statistics with percentiles in steps of
// 5 % of one column of 1,000,000 and 10,000,000 rows, against R's mean, var, sd and quantile on the
// same column (descriptive_table_bench.R; goal: at least 3 times faster than R on 10,000,000 rows).
#include "descriptive/descriptive_table_driver.h"
#include "large_table.h"
#include "numerics/report_sink.h"
#include "rscript_timing.h"
#include "silent_prompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>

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

// One numeric column of rows normal values (mean 1000, sd 25, a fixed seed), in a table and in a
// file of doubles for R.
struct Column {
    DataTable table;
    QTemporaryDir dir;
    QString file;
};

Column& column(std::size_t rows) {
    static std::map<std::size_t, Column*> made;
    Column*& c = made[rows];
    if (c) return *c;
    c = new Column;
    DataTable::Contents contents;
    FieldDef d;
    d.name = d.label = QStringLiteral("x");
    contents.fields.push_back(d);
    DataTable::Column col;
    col.num.resize(rows);
    col.null.assign(rows, 0);
    std::mt19937 gen(17);
    std::normal_distribution<double> normal(1000, 25);
    for (double& v : col.num) v = normal(gen);
    c->file = c->dir.filePath(QStringLiteral("x.bin"));
    QFile f(c->file);
    if (f.open(QIODevice::WriteOnly))
        f.write(reinterpret_cast<const char*>(col.num.data()), static_cast<qint64>(rows * sizeof(double)));
    contents.columns.push_back(std::move(col));
    contents.rowCount = rows;
    contents.states.assign(rows, DataTable::RowState::Inserted);
    contents.orders.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) contents.orders[r] = static_cast<std::int32_t>(r);
    c->table.load(std::move(contents));
    return *c;
}

void BM_BasicStatisticsAndPercentiles(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    Column& c = column(rows);
    bench::SilentPrompts prompts;
    desc::DescriptiveRun run;
    run.options.percentiles = true;
    run.options.percentileRows = 20;
    run.fields = {0};
    run.lastObs = static_cast<long double>(rows);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        StringReportSink out;
        desc::runDescriptiveTable(c.table, run, out, prompts);
        benchmark::DoNotOptimize(out.text().size());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (const auto r = bench::rscriptSeconds(bench::benchSourceDir() + QStringLiteral("/descriptive_table_bench.R"),
                                             {c.file, QString::number(rows)})) {
        state.counters["R_seconds"] = *r;
        state.counters["times_faster_than_R"] = *r / (seconds / static_cast<double>(state.iterations()));
    }
}
BENCHMARK(BM_BasicStatisticsAndPercentiles)->Arg(1000000)->Arg(10000000)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
