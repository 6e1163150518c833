// Import of a 1,000,000 x 10 table from csv and from xlsx (targets: under 2 s each, and a peak
// memory under 3 times the imported table's own). Each run reports:
//   peak_MB   resident memory the import added at its highest (the process's high-water mark
//             reset before the import),
//   table_MB  heap the imported table holds afterwards,
//   peak/table their ratio,
//   R_s, R/us  (csv, when Rscript is installed) the time R's read.csv takes on the same file,
//             from import_bench.R beside this file, and its ratio to ours.
#include "shell/data_table.h"
#include "shell/export_csv.h"
#include "shell/export_spreadsheet.h"
#include "shell/import_csv.h"
#include "shell/import_sheet.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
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

// The seconds R's read.csv takes on the file; 0 without Rscript.
double rSeconds(const QString& csv) {
    static double seconds = -1;
    if (seconds >= 0) return seconds;
    seconds = 0;
    const QString rscript = QStandardPaths::findExecutable(QStringLiteral("Rscript"));
    if (rscript.isEmpty()) return seconds;
    const QString script = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/import_bench.R");
    QProcess r;
    r.start(rscript, {script, csv});
    if (r.waitForFinished(600000) && r.exitCode() == 0) seconds = r.readAllStandardOutput().trimmed().toDouble();
    return seconds;
}

// Imports the file into a new table on every iteration.
template <typename Import>
void runImport(benchmark::State& state, const QString& path, Import import, double rTime) {
    double peakMb = 0, tableMb = 0, seconds = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const long baseKb = statusKb("VmRSS");
        const double heap0 = heapBytes();
        const bool peakReset = resetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        {
            DataTable t;
            const ImportResult r = import(path, t);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (r.records != kRows) state.SkipWithError("wrong record count");
            benchmark::DoNotOptimize(t.recordCount());
            if (peakReset) peakMb = std::max(peakMb, (statusKb("VmHWM") - baseKb) / 1024.0);
            tableMb = (heapBytes() - heap0) / (1024.0 * 1024.0);
        }
    }
    seconds /= static_cast<double>(state.iterations());
    state.counters["peak_MB"] = peakMb;
    state.counters["table_MB"] = tableMb;
    state.counters["peak/table"] = tableMb > 0 ? peakMb / tableMb : 0;
    if (rTime > 0) {
        state.counters["R_s"] = rTime;
        state.counters["R/us"] = rTime / seconds;
    }
}

void BM_ImportCsv(benchmark::State& state) {
    runImport(state, files().csv, [](const QString& p, DataTable& t) { return importCSV(p, t); }, rSeconds(files().csv));
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportXlsx(benchmark::State& state) {
    runImport(state, files().xlsx, [](const QString& p, DataTable& t) { return importSpreadsheetFile(p, t); }, 0);
}
BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
