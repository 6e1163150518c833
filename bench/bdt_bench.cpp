// Loading and saving a data file of 1,000,000 rows x 10 numeric fields.
#include "shell/bdt_file.h"
#include "shell/data_table.h"
#include "large_table.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quorel;

namespace {

constexpr std::size_t kRows = 1000000;
constexpr int kFields = 10;

void makeTable(DataTable& t) { bench::makeLargeTable(t, kRows, kFields); }

void BM_SaveBdt(benchmark::State& state) {
    QTemporaryDir dir;
    DataTable t;
    makeTable(t);
    const QString file = dir.filePath(QStringLiteral("big.bdt"));
    for (auto _ : state) saveBdtFile(t, file);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_SaveBdt)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadBdt(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.bdt"));
    {
        DataTable t;
        makeTable(t);
        saveBdtFile(t, file);
    }
    DataTable t;
    for (auto _ : state) {
        loadBdtFile(t, file);
        benchmark::DoNotOptimize(t.recordCount());
    }
    if (t.recordCount() != static_cast<int>(kRows)) state.SkipWithError("wrong row count");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_LoadBdt)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
