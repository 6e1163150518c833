// Import of a 1,000,000 x 10 table from csv and from xlsx (targets: csv at least as fast as
// data.table's fread on the same file, measured in the same run; xlsx under 2 s; a peak memory
// under 3 times the imported table's own), of an 8,000,000 x 10 csv of about 840 MB (two text
// and eight numeric columns: imported whole, beside fread), and of xlsx and ods workbooks of the
// largest worksheet, 1,048,576 rows x 16 columns (imported whole). Each run reports:
//   ours_s        the median seconds of our import,
//   peak_MB       resident memory the import added at its highest (the process's high-water
//                 mark reset before the import),
//   table_MB      heap the imported table holds afterwards,
//   peak/table    their ratio,
//   fread_s       (csv) the median seconds data.table::fread takes on the same file with its
//                 default threads, from import_bench.R beside this file,
//   fread_peak_MB (csv) resident memory fread's first read added to its R process at its highest,
//   fread/ours    their ratio: 1 or more when ours is at least as fast.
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
#include <cstdio>
#include <memory>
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

// What fread takes on a file: median seconds and peak megabytes; nothing without R or data.table.
struct Fread {
    double seconds = 0, peakMb = 0;
};
std::optional<Fread> freadFigures(const QString& csv, int rows) {
    const auto numbers =
        bench::rscriptNumbers(bench::benchSourceDir() + QStringLiteral("/import_bench.R"), {csv, QString::number(rows)});
    if (!numbers || numbers->size() != 2) return std::nullopt;
    return Fread{(*numbers)[0], (*numbers)[1]};
}

// Imports the file of `rows` records into a new table on every iteration.
template <typename Import>
void runImport(benchmark::State& state, const QString& path, int rows, Import import, std::optional<Fread> fread) {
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
            if (r.records != rows) state.SkipWithError("wrong record count");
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
    if (fread) {
        state.counters["fread_s"] = fread->seconds;
        state.counters["fread_peak_MB"] = fread->peakMb;
        state.counters["fread/ours"] = seconds > 0 ? fread->seconds / seconds : 0;
    }
}

void importCsvBeside(benchmark::State& state, const QString& csv, int rows) {
    const auto fread = freadFigures(csv, rows);
    if (!fread) state.SetLabel("fread not measured: R or data.table is not installed");
    runImport(state, csv, rows, [](const QString& p, DataTable& t) { return importCSV(p, t); }, fread);
}

void BM_ImportCsv(benchmark::State& state) { importCsvBeside(state, files().csv, kRows); }
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportXlsx(benchmark::State& state) {
    runImport(state, files().xlsx, kRows, [](const QString& p, DataTable& t) { return importSpreadsheetFile(p, t); }, std::nullopt);
}
BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

// 8,000,000 rows as the 1M file has them (block, treatment, eight numbers with six decimals and a
// decimal comma), written straight to the file (kept in QUOREL_BENCH_DATA when it names a
// directory).
constexpr int kLargeRows = 8000000;

const QString& largeCsv() {
    static QTemporaryDir tmp;
    static const QString path = [] {
        const QString keep = qEnvironmentVariable("QUOREL_BENCH_DATA");
        const QString file = QDir(keep.isEmpty() ? tmp.path() : keep).filePath("import_bench_8m.csv");
        if (!keep.isEmpty() && QFileInfo::exists(file)) return file;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.toLocal8Bit().constData(), "wb"), std::fclose);
        if (!out) return file;
        std::fputs("bloco;trat;y1;y2;y3;y4;y5;y6;y7;y8\n", out.get());
        std::mt19937 gen(8);
        std::uniform_int_distribution<long> u(0, 999999999);
        char line[256];
        for (int r = 0; r < kLargeRows; ++r) {
            int n = std::snprintf(line, sizeof line, "B%d;tratamento %d", r % 20, r % 37);
            for (int f = 0; f < 8; ++f) {
                const long v = u(gen);
                n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ";%ld,%06ld", v / 1000000, v % 1000000);
            }
            line[n++] = '\n';
            std::fwrite(line, 1, static_cast<std::size_t>(n), out.get());
        }
        return file;
    }();
    return path;
}

void BM_ImportCsv8M(benchmark::State& state) {
    importCsvBeside(state, largeCsv(), kLargeRows);
    state.counters["file_MB"] = static_cast<double>(QFileInfo(largeCsv()).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ImportCsv8M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Workbooks filled to the last row a worksheet has: 1,048,576 rows (the header and 1,048,575
// records) x 16 columns (two texts, fourteen numbers with six decimals), written as xlsx by
// libxlsxwriter and as ods by our writer, imported whole (the limits against hostile workbooks
// let them through).
constexpr int kSheetRows = 1048575;

const QString& fullSheet(SpreadsheetFormat format) {
    static QTemporaryDir tmp;
    static QString paths[2];
    QString& path = paths[format == SpreadsheetFormat::Ods ? 1 : 0];
    if (!path.isEmpty()) return path;
    const QString keep = qEnvironmentVariable("QUOREL_BENCH_DATA");
    path = QDir(keep.isEmpty() ? tmp.path() : keep).filePath(format == SpreadsheetFormat::Ods ? "full_sheet.ods" : "full_sheet.xlsx");
    if (!keep.isEmpty() && QFileInfo::exists(path)) return path;
    DataTable::Contents c;
    std::mt19937 gen(16);
    std::uniform_int_distribution<long> u(0, 999999999);
    for (int f = 0; f < 16; ++f) {
        FieldDef d;
        d.name = d.label = f < 2 ? QStringLiteral("t%1").arg(f + 1) : QStringLiteral("y%1").arg(f - 1);
        d.kind = f < 2 ? KindText : KindNumber;
        d.size = f < 2 ? 100 : 0;
        c.fields.push_back(d);
        DataTable::Column col;
        col.null.assign(kSheetRows, 0);
        if (f < 2) col.text.resize(kSheetRows);
        else col.num.resize(kSheetRows);
        for (int r = 0; r < kSheetRows; ++r) {
            if (f < 2) col.text[static_cast<std::size_t>(r)] = QStringLiteral("%1%2").arg(f ? "T" : "B").arg(r % (f ? 37 : 20));
            else col.num[static_cast<std::size_t>(r)] = static_cast<double>(u(gen)) / 1e6;
        }
        c.columns.push_back(std::move(col));
    }
    c.rowCount = kSheetRows;
    c.states.assign(kSheetRows, DataTable::RowState::Unchanged);
    c.orders.assign(kSheetRows, 0);
    DataTable t;
    t.load(std::move(c));
    ExportSpreadsheet(t, path, format);
    return path;
}

void importFullSheet(benchmark::State& state, SpreadsheetFormat format) {
    const QString& path = fullSheet(format);
    runImport(state, path, kSheetRows, [](const QString& p, DataTable& t) {
        const ImportResult r = importSpreadsheetFile(p, t);
        return r.columns == 16 ? r : ImportResult{};
    }, std::nullopt);
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

void BM_ImportXlsxFullSheet(benchmark::State& state) { importFullSheet(state, SpreadsheetFormat::Xlsx); }
BENCHMARK(BM_ImportXlsxFullSheet)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportOdsFullSheet(benchmark::State& state) { importFullSheet(state, SpreadsheetFormat::Ods); }
BENCHMARK(BM_ImportOdsFullSheet)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
