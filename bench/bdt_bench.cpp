// Data files: opening and saving a table of 10,000,000 rows x 10 numeric fields (targets: open
// under 3 s with a peak of memory under 1.5 times the table's own size; save as a new file at
// least as fast as R's saveRDS without compression writes the same table, measured in the same
// run, and over the file saved before), the same with two text fields of 1,000 distinct values,
// and two hostile files of 65,535 fields: one with a few rows (opened) and one whose all-missing
// rows would take gigabytes (refused). Files of rows and columns holding nothing are in
// slow_files_bench.cpp.
//
// Counters: peak_MiB is the growth of the process's peak resident memory during the open,
// table_MiB the memory the opened table holds, peak_ratio their quotient. ours_s is the median
// seconds of a save, which ends by syncing the file's data to the disk (fdatasync); saveRDS_s the
// median of R's (bdt_save_bench.R beside this file) and saveRDS/ours their ratio; saveRDS_sync_s
// and saveRDS_sync/ours the same with R's file synced to the disk after each save. A ratio of 1
// or more: ours at least as fast. Without R the label says so.
#include "../tests/support/bdt_test_streams.h"
#include "data/bdt_file.h"
#include "data/data_table.h"
#include "large_table.h"
#include "memory_usage.h"
#include "rscript_timing.h"
#include "services/command_guard.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace quorel;

namespace {

constexpr std::size_t kRows = 10000000;
constexpr int kFields = 10;


// A data file of 10,000,000 rows, written once per process for each number of text fields.
const QString& largeFile(int textFields) {
    static QTemporaryDir dir;
    static QString files[3];
    QString& file = files[textFields];
    if (file.isEmpty()) {
        file = dir.filePath(QStringLiteral("big%1.bdt").arg(textFields));
        DataTable t;
        bench::makeLargeTable(t, kRows, kFields, textFields);
        saveBdtFile(t, file);
    }
    return file;
}

void loadLarge(benchmark::State& state, int textFields) {
    const QString& file = largeFile(textFields);
    {
        // A first open, untimed: the process's first use of this much memory costs more on a
        // virtual machine than any later one.
        DataTable warm;
        loadBdtFile(warm, file);
    }
    double peak = 0, table = 0;
    for (auto _ : state) {
        auto t = std::make_unique<DataTable>();
        malloc_trim(0);   // memory freed before is given back, so that the peak is this open's
        const double before = bench::residentMiB();
        bench::resetPeakResident();
        loadBdtFile(*t, file);
        peak = bench::peakResidentMiB() - before;
        table = bench::tableMiB(*t);
        if (t->recordCount() != static_cast<int>(kRows)) state.SkipWithError("wrong row count");
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peak;
    state.counters["table_MiB"] = table;
    state.counters["peak_ratio"] = table > 0 ? peak / table : 0;
    state.counters["file_MiB"] = static_cast<double>(QFile(file).size()) / (1024.0 * 1024.0);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}

void BM_LoadBdt10M(benchmark::State& state) { loadLarge(state, 0); }
BENCHMARK(BM_LoadBdt10M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadBdt10MWithTwoTextFields(benchmark::State& state) { loadLarge(state, 2); }
BENCHMARK(BM_LoadBdt10MWithTwoTextFields)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saving as a new file, and over the file saved before (as "Salvar" does with the table's file).
void saveLarge(benchmark::State& state, bool overItsFile) {
    QTemporaryDir dir;
    DataTable t;
    loadBdtFile(t, largeFile(0));
    const QString file = dir.filePath(QStringLiteral("saved.bdt"));
    if (overItsFile) saveBdtFile(t, file);
    std::vector<double> times;
    for (auto _ : state) {
        if (!overItsFile) {
            state.PauseTiming();
            QFile::remove(file);
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        saveBdtFile(t, file);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    const double ours = times[times.size() / 2];
    state.counters["ours_s"] = ours;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
    if (overItsFile) return;
    QFile::remove(file);
    const QString script = bench::benchSourceDir() + QStringLiteral("/bdt_save_bench.R");
    const auto rds = bench::rscriptSeconds(script, {dir.path()});
    const auto rdsSynced = bench::rscriptSeconds(script, {dir.path(), QStringLiteral("sync")});
    if (!rds || !rdsSynced) {
        state.SetLabel("saveRDS not measured: R is not installed");
        return;
    }
    state.counters["saveRDS_s"] = *rds;
    state.counters["saveRDS/ours"] = *rds / ours;
    state.counters["saveRDS_sync_s"] = *rdsSynced;
    state.counters["saveRDS_sync/ours"] = *rdsSynced / ours;
}

void BM_SaveBdt10MAsNewFile(benchmark::State& state) { saveLarge(state, false); }
BENCHMARK(BM_SaveBdt10MAsNewFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveBdt10MOverItsFile(benchmark::State& state) { saveLarge(state, true); }
BENCHMARK(BM_SaveBdt10MOverItsFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Writes bytes to a file of dir; returns its name.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString file = dir.filePath(QString::fromLatin1(name));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return file;
}

void BM_Open65535Fields(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = writeFile(dir, "wide.bdt", test::wideStream(65535, 20, false));
    for (auto _ : state) {
        DataTable t;
        loadBdtFile(t, file);
        if (t.fieldCount() != 65535 || t.recordCount() != 20) state.SkipWithError("not opened");
    }
    state.counters["file_MiB"] = static_cast<double>(QFile(file).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Open65535Fields)->Unit(benchmark::kMillisecond);

void BM_Refuse65535FieldsOfMissingRows(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = writeFile(dir, "wide-null.bdt", test::wideStream(65535, 5000, true));
    double peak = 0;
    for (auto _ : state) {
        DataTable t;
        const double before = bench::residentMiB();
        bench::resetPeakResident();
        try {
            loadBdtFile(t, file);
            state.SkipWithError("not refused");
        } catch (const CommandError&) {
        }
        peak = bench::peakResidentMiB() - before;
    }
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = static_cast<double>(QFile(file).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Refuse65535FieldsOfMissingRows)->Unit(benchmark::kMillisecond);

} // namespace
