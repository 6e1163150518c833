// Loading and saving a data file of 1,000,000 rows x 10 numeric fields.
#include "shell/bdt_file.h"
#include "shell/data_table.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quorel;

namespace {

constexpr std::size_t kRows = 1000000;
constexpr int kFields = 10;

// A table of kRows rows, every 97th value missing, all rows inserted since creation.
void makeTable(DataTable& t) {
    DataTable::Contents c;
    for (int f = 0; f < kFields; ++f) {
        FieldDef d;
        d.name = d.label = QStringLiteral("v%1").arg(f);
        c.fields.push_back(d);
        DataTable::Column col;
        col.num.resize(kRows);
        col.null.resize(kRows);
        for (std::size_t r = 0; r < kRows; ++r) {
            col.num[r] = static_cast<double>(r) * 0.5 + f;
            col.null[r] = (r + static_cast<std::size_t>(f)) % 97 == 0;
        }
        c.columns.push_back(std::move(col));
    }
    c.rowCount = kRows;
    c.states.assign(kRows, DataTable::RowState::Inserted);
    c.orders.resize(kRows);
    for (std::size_t r = 0; r < kRows; ++r) c.orders[r] = static_cast<std::int32_t>(r);
    t.load(std::move(c));
}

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
