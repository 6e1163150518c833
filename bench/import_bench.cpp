// Import of a 100,000 x 10 table from xlsx and from csv (target: under 2 s each).
#include "shell/data_table.h"
#include "shell/export_csv.h"
#include "shell/export_spreadsheet.h"
#include "shell/import_csv.h"
#include "shell/import_sheet.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

using namespace quorel;

namespace {

constexpr int kRows = 100000;

// Two text fields and eight numeric fields, written once to both formats.
struct Files {
    QTemporaryDir dir;
    QString xlsx, csv;
    Files() {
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
        xlsx = dir.filePath("bench.xlsx");
        csv = dir.filePath("bench.csv");
        ExportSpreadsheet(t, xlsx, SpreadsheetFormat::Xlsx);
        ExportCSV(t, csv);
    }
};

Files& files() {
    static Files f;
    return f;
}

// Imports the file into a new table on every iteration.
template <typename Import>
void runImport(benchmark::State& state, const QString& path, Import import) {
    for (auto _ : state) {
        DataTable t;
        const ImportResult r = import(path, t);
        if (r.records != kRows) state.SkipWithError("wrong record count");
        benchmark::DoNotOptimize(t.recordCount());
    }
}

void BM_ImportXlsx(benchmark::State& state) {
    runImport(state, files().xlsx, [](const QString& p, DataTable& t) { return importSpreadsheetFile(p, t); });
}
BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportCsv(benchmark::State& state) {
    runImport(state, files().csv, [](const QString& p, DataTable& t) { return importCSV(p, t); });
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
