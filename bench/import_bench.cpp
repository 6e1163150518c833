// Import of a 1,000,000 x 10 table from csv and from xlsx (targets: csv at least as fast as
// data.table's fread on the same file, measured in the same run; xlsx under 2 s; a peak memory
// under 3 times the imported table's own). Each run reports:
//   ours_s     the median seconds of our import,
//   peak_MB    resident memory the import added at its highest (the process's high-water mark
//              reset before the import),
//   table_MB   heap the imported table holds afterwards,
//   peak/table their ratio,
//   fread_s    (csv) the median seconds data.table::fread takes on the same file with its default
//              threads, from import_bench.R beside this file,
//   fread/ours their ratio: 1 or more when ours is at least as fast.
// Without R or data.table the csv run says so in its label and measures only ours.
#include "data/data_table.h"
#include "data/export_csv.h"
#include "data/export_spreadsheet.h"
#include "data/import_csv.h"
#include "data/import_sheet.h"
#include "data/import_workbook.h"

#include "rscript_timing.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>

using namespace quorel;

namespace {

constexpr int kRows = 1000000;

// Two text fields and eight numeric fields, written once to both formats. With
// QUOREL_BENCH_DATA naming a directory, the files are kept there and reused by later runs.
struct Files {
    QTemporaryDir tmp;
    QString xlsx, csv;
    Files() {
        const QString keep = qEnvironmentVariable("QUOREL_BENCH_DATA");
        const QDir dir(keep.isEmpty() ? tmp.path() : keep);
        xlsx = dir.filePath("import_bench.xlsx");
        csv = dir.filePath("import_bench.csv");
        if (!keep.isEmpty() && QFileInfo::exists(xlsx) && QFileInfo::exists(csv)) return;
        DataTable t;
        t.addFieldDef("bloco", KindText, 100);
        t.addFieldDef("trat", KindText, 100);
        for (int f = 0; f < 8; ++f) t.addFieldDef(QStringLiteral("y%1").arg(f + 1), KindNumber);
        t.createTable();
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> u(0.0, 1000.0);
        for (int r = 0; r < kRows; ++r) {
            t.append();
            t.setValue(0, QStringLiteral("B%1").arg(r % 20));
            t.setValue(1, QStringLiteral("tratamento %1").arg(r % 37));
            for (int f = 2; f < 10; ++f) t.setValue(f, u(gen));
            t.post();
        }
        ExportSpreadsheet(t, xlsx, SpreadsheetFormat::Xlsx);
        ExportCSV(t, csv);
    }
};

Files& files() {
    static Files f;
    return f;
}

// A value of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return 0;
}

// Resets the high-water mark of resident memory to the current size.
bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

double heapBytes() { return static_cast<double>(mallinfo2().uordblks) + static_cast<double>(mallinfo2().hblkhd); }

// The seconds fread takes on the file; nothing without R or data.table.
std::optional<double> freadSeconds(const QString& csv) {
    static const std::optional<double> seconds =
        bench::rscriptSeconds(bench::benchSourceDir() + QStringLiteral("/import_bench.R"), {csv});
    return seconds;
}

// Imports the file into a new table on every iteration.
template <typename Import>
void runImport(benchmark::State& state, const QString& path, Import import, std::optional<double> freadTime) {
    double peakMb = 0, tableMb = 0;
    std::vector<double> times;
    for (auto _ : state) {
        malloc_trim(0);
        const long baseKb = statusKb("VmRSS");
        const double heap0 = heapBytes();
        const bool peakReset = resetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        {
            DataTable t;
            const ImportResult r = import(path, t);
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            if (r.records != kRows) state.SkipWithError("wrong record count");
            benchmark::DoNotOptimize(t.recordCount());
            if (peakReset) peakMb = std::max(peakMb, (statusKb("VmHWM") - baseKb) / 1024.0);
            tableMb = (heapBytes() - heap0) / (1024.0 * 1024.0);
        }
    }
    std::sort(times.begin(), times.end());
    const double seconds = times.empty() ? 0 : times[times.size() / 2];
    state.counters["ours_s"] = seconds;
    state.counters["peak_MB"] = peakMb;
    state.counters["table_MB"] = tableMb;
    state.counters["peak/table"] = tableMb > 0 ? peakMb / tableMb : 0;
    if (freadTime) {
        state.counters["fread_s"] = *freadTime;
        state.counters["fread/ours"] = seconds > 0 ? *freadTime / seconds : 0;
    }
}

void BM_ImportCsv(benchmark::State& state) {
    const auto fread = freadSeconds(files().csv);
    if (!fread) state.SetLabel("fread not measured: R or data.table is not installed");
    runImport(state, files().csv, [](const QString& p, DataTable& t) { return importCSV(p, t); }, fread);
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportXlsx(benchmark::State& state) {
    runImport(state, files().xlsx, [](const QString& p, DataTable& t) { return importSpreadsheetFile(p, t); }, std::nullopt);
}
BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
