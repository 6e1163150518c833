// Large files of unusual shape, each opened (or refused) within about a second per 100 MB of file
// or per 100,000,000 cells, whichever allows more: a 104 MB csv whose second line opens a quote
// never closed (26,000,000 records), a 105 MB csv of lines of 1,000 items mostly empty, 84 MB of
// 12,000,000 empty texts in a data file, a 26 MB data file of 65,535 fields x 3,000 empty rows and
// a 300 MB data file of 100,000,000 empty rows of one field.
//
// Counters: s the median seconds of an open; limit_s the second per 100 MB or per 100 M cells;
// s/limit their ratio (at most 1 on an idle machine); file_MiB the file's size; peak_MiB the growth
// of the process's peak resident memory during an open, table_MiB the memory the opened table
// holds in its columns and row states (texts: their handles only), peak_ratio their quotient.
// With QUOREL_BENCH_DATA naming a directory, the files are kept there and reused by later runs.
#include "../tests/support/bdt_test_streams.h"
#include "data/bdt_file.h"
#include "data/data_table.h"
#include "data/import_csv.h"
#include "large_table.h"
#include "memory_usage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace quorel;

namespace {

// The directory of the files, and a file of it written once by write (given the open file).
QString dataFile(const char* name, const std::function<void(QFile&)>& write) {
    static QTemporaryDir tmp;
    const QString keep = qEnvironmentVariable("QUOREL_BENCH_DATA");
    const QString path = QDir(keep.isEmpty() ? tmp.path() : keep).filePath(QString::fromLatin1(name));
    if (QFileInfo::exists(path)) return path;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) write(f);
    return path;
}

// Writes block n times.
void repeat(QFile& f, const QByteArray& block, int n) {
    for (int k = 0; k < n; ++k) f.write(block);
}

// The start of a data file of one field of the kind, with the size of a text.
QByteArray oneFieldHeader(const QByteArray& name, std::uint16_t kind, std::uint16_t size) {
    return QByteArray("BinBufDataSet\x14", 14) + test::u16(1) + test::fieldDef(name, size, kind) + test::i32(1);
}


// Opens the file into a new table on every iteration; cells is what the file holds.
void openFile(benchmark::State& state, const QString& path, double cells, const std::function<void(DataTable&)>& open) {
    std::vector<double> times;
    double peak = 0, table = 0;
    for (auto _ : state) {
        auto t = std::make_unique<DataTable>();
        malloc_trim(0);   // memory freed before is given back, so that the peak is this open's
        const double before = bench::residentMiB();
        bench::resetPeakResident();
        const auto t0 = std::chrono::steady_clock::now();
        open(*t);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        peak = bench::peakResidentMiB() - before;
        table = bench::tableMiB(*t);
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    const double bytes = static_cast<double>(QFileInfo(path).size());
    const double limit = std::max(bytes / 1e8, cells / 1e8);
    const double s = times[times.size() / 2];
    state.counters["s"] = s;
    state.counters["limit_s"] = limit;
    state.counters["s/limit"] = s / limit;
    state.counters["file_MiB"] = bytes / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peak;
    state.counters["table_MiB"] = table;
    state.counters["peak_ratio"] = table > 0 ? peak / table : 0;
}

void openCsv(benchmark::State& state, const QString& path, double cells, int records) {
    openFile(state, path, cells, [&](DataTable& t) {
        importCSV(path, t);
        if (t.recordCount() != records) state.SkipWithError("wrong record count");
    });
}

void openBdt(benchmark::State& state, const QString& path, double cells, int records) {
    openFile(state, path, cells, [&](DataTable& t) {
        loadBdtFile(t, path);
        if (t.recordCount() != records) state.SkipWithError("wrong record count");
    });
}

// "a;b", a line opening a quote it never closes, then 26,000,000 lines "1;2": the quote holds only
// the rest of its line.
void BM_CsvWithAnUnclosedQuote(benchmark::State& state) {
    const QString path = dataFile("unclosed_quote.csv", [](QFile& f) {
        f.write("a;b\n\"1;2\n");
        repeat(f, QByteArray("1;2\n").repeated(1000000), 26);
    });
    openCsv(state, path, 2.0 * 26000001, 26000001);
}
BENCHMARK(BM_CsvWithAnUnclosedQuote)->Unit(benchmark::kMillisecond)->Iterations(3);

// "a;b", then 105,000 lines of a number followed by 999 delimiters.
void BM_CsvOfManyDelimiters(benchmark::State& state) {
    const QString path = dataFile("many_delimiters.csv", [](QFile& f) {
        f.write("a;b\n");
        repeat(f, ("1" + QByteArray(999, ';') + "\n").repeated(1000), 105);
    });
    openCsv(state, path, 1000.0 * 105000, 105000);
}
BENCHMARK(BM_CsvOfManyDelimiters)->Unit(benchmark::kMillisecond)->Iterations(3);

// One text field, 12,000,000 rows each holding the empty text.
void BM_BdtOf12MEmptyTexts(benchmark::State& state) {
    const QString path = dataFile("empty_texts.bdt", [](QFile& f) {
        f.write(oneFieldHeader("t", KindText, 20));
        repeat(f, (QByteArray("\xFE\x00\x00", 3) + test::i32(0)).repeated(1000000), 12);
    });
    openBdt(state, path, 12e6, 12000000);
}
BENCHMARK(BM_BdtOf12MEmptyTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

// 65,535 numeric fields, 3,000 rows holding nothing.
void BM_Bdt65535FieldsOf3000EmptyRows(benchmark::State& state) {
    const QString path = dataFile("wide_empty.bdt", [](QFile& f) { f.write(test::wideStream(65535, 3000, true)); });
    openBdt(state, path, 65535.0 * 3000, 3000);
}
BENCHMARK(BM_Bdt65535FieldsOf3000EmptyRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// One numeric field, 100,000,000 rows holding nothing.
void BM_BdtOf100MEmptyRows(benchmark::State& state) {
    const QString path = dataFile("tall_empty.bdt", [](QFile& f) {
        f.write(oneFieldHeader("x", KindNumber, 0));
        repeat(f, QByteArray("\xFE\x00\x01", 3).repeated(1000000), 100);
    });
    openBdt(state, path, 1e8, 100000000);
}
BENCHMARK(BM_BdtOf100MEmptyRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
