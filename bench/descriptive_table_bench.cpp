// Descriptive statistics of a data file. A million-row table with every report analysis, and the
// run by the 1,000 levels of a text field; the basic statistics with percentiles in steps of 5 % of
// one column of 1,000,000 and 10,000,000 rows, against R's mean, var, sd and quantile on the same
// column (descriptive_table_bench.R; goal: at least 3 times faster than R on 10,000,000 rows); and
// the same per level of a field of 20 levels (numbers or texts) over 10,000,000 rows, against R's
// tapply (descriptive_levels_bench.R; goal: at least 3 times faster than R, with the run's peak
// memory at most twice the analysed field).
#include "engines/descriptive/descriptive_table_driver.h"
#include "large_table.h"
#include "memory_usage.h"
#include "numerics/report_sink.h"
#include "rscript_timing.h"
#include "silent_prompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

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

// CPU seconds of this process so far, over all its threads (R, run as a child, not counted).
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Writes the values as raw bytes to file, for R.
template <class T, class Alloc>
void writeForR(const QString& file, const std::vector<T, Alloc>& values) {
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(reinterpret_cast<const char*>(values.data()), static_cast<qint64>(values.size() * sizeof(T)));
}

// Loads the columns (of rows values each) into table, every row inserted since creation.
void loadColumns(DataTable& table, std::vector<FieldDef> fields, std::vector<DataTable::Column> columns, std::size_t rows) {
    DataTable::Contents contents;
    contents.fields = std::move(fields);
    contents.columns = std::move(columns);
    contents.rowCount = rows;
    contents.states.assign(rows, DataTable::RowState::Inserted);
    contents.orders.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) contents.orders[r] = static_cast<std::int32_t>(r);
    table.load(std::move(contents));
}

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
    FieldDef d;
    d.name = d.label = QStringLiteral("x");
    DataTable::Column col;
    col.num.resize(rows);
    col.null.assign(rows, 0);
    std::mt19937 gen(17);
    std::normal_distribution<double> normal(1000, 25);
    for (double& v : col.num) v = normal(gen);
    c->file = c->dir.filePath(QStringLiteral("x.bin"));
    writeForR(c->file, col.num);
    loadColumns(c->table, {d}, {std::move(col)}, rows);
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
    const double cpu = processCpuSeconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        StringReportSink out;
        desc::runDescriptiveTable(c.table, run, out, prompts);
        benchmark::DoNotOptimize(out.text().size());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cpu_seconds_all_threads"] = (processCpuSeconds() - cpu) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (const auto r = bench::rscriptSeconds(bench::benchSourceDir() + QStringLiteral("/descriptive_table_bench.R"),
                                             {c.file, QString::number(rows)})) {
        state.counters["R_seconds"] = *r;
        state.counters["times_faster_than_R"] = *r / (seconds / static_cast<double>(state.iterations()));
    }
}
BENCHMARK(BM_BasicStatisticsAndPercentiles)->Arg(1000000)->Arg(10000000)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A numeric column of 10,000,000 normal values (mean 1000, sd 25) and a classification field of 20
// levels drawn at random, numbers 1..20 or texts "nivel 1".."nivel 20", in a table and in files for R
// (the values as doubles, the levels as 32-bit integers).
struct LevelsTable {
    DataTable table;
    QTemporaryDir dir;
    QString valuesFile, levelsFile;
};

constexpr std::size_t kLevelRows = 10000000;
constexpr int kLevels = 20;

LevelsTable& levelsTable(bool textLevels) {
    static LevelsTable* made[2] = {nullptr, nullptr};
    LevelsTable*& t = made[textLevels ? 1 : 0];
    if (t) return *t;
    t = new LevelsTable;
    FieldDef x;
    x.name = x.label = QStringLiteral("x");
    FieldDef g;
    g.name = g.label = QStringLiteral("g");
    g.kind = textLevels ? KindText : KindNumber;
    g.size = textLevels ? 20 : 0;
    DataTable::Column values, levels;
    values.num.resize(kLevelRows);
    values.null.assign(kLevelRows, 0);
    levels.null.assign(kLevelRows, 0);
    std::vector<std::int32_t> codes(kLevelRows);
    std::mt19937 gen(23);
    std::normal_distribution<double> normal(1000, 25);
    std::uniform_int_distribution<int> level(1, kLevels);
    QString names[kLevels + 1];
    for (int i = 1; i <= kLevels; ++i) names[i] = QStringLiteral("nivel %1").arg(i);
    if (textLevels) levels.text.resize(kLevelRows);
    else levels.num.resize(kLevelRows);
    for (std::size_t r = 0; r < kLevelRows; ++r) {
        values.num[r] = normal(gen);
        codes[r] = level(gen);
        if (textLevels) levels.text[r] = names[codes[r]];
        else levels.num[r] = codes[r];
    }
    t->valuesFile = t->dir.filePath(QStringLiteral("x.bin"));
    t->levelsFile = t->dir.filePath(QStringLiteral("g.bin"));
    writeForR(t->valuesFile, values.num);
    writeForR(t->levelsFile, codes);
    loadColumns(t->table, {x, g}, {std::move(values), std::move(levels)}, kLevelRows);
    return *t;
}

void byTwentyLevels(benchmark::State& state, bool textLevels) {
    LevelsTable& t = levelsTable(textLevels);
    bench::SilentPrompts prompts;
    desc::DescriptiveRun run;
    run.options.percentiles = true;
    run.options.percentileRows = 20;
    run.fields = {0};
    run.byLevels = true;
    run.classField = 1;
    double seconds = 0, peak = 0;
    const double cpu = processCpuSeconds();
    for (auto _ : state) {
        malloc_trim(0);   // memory freed before is given back, so that the peak is this run's
        const double before = bench::residentMiB();
        bench::resetPeakResident();
        const auto start = std::chrono::steady_clock::now();
        StringReportSink out;
        desc::runDescriptiveTable(t.table, run, out, prompts);
        benchmark::DoNotOptimize(out.text().size());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, bench::peakResidentMiB() - before);
    }
    state.counters["cpu_seconds_all_threads"] = (processCpuSeconds() - cpu) / static_cast<double>(state.iterations());
    const double fieldMiB = static_cast<double>(kLevelRows * sizeof(double)) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peak;
    state.counters["peak_over_field"] = peak / fieldMiB;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLevelRows));
    if (const auto r = bench::rscriptSeconds(bench::benchSourceDir() + QStringLiteral("/descriptive_levels_bench.R"),
                                             {t.valuesFile, t.levelsFile, QString::number(kLevelRows)})) {
        state.counters["R_seconds"] = *r;
        state.counters["times_faster_than_R"] = *r / (seconds / static_cast<double>(state.iterations()));
    } else {
        state.SetLabel("Rscript absent or failed: no R time");
    }
}

void BM_ByTwentyNumericLevels(benchmark::State& state) { byTwentyLevels(state, false); }
BENCHMARK(BM_ByTwentyNumericLevels)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ByTwentyTextLevels(benchmark::State& state) { byTwentyLevels(state, true); }
BENCHMARK(BM_ByTwentyTextLevels)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
