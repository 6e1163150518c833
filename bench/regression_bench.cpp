// Linear regression on a large table: 1,000,000 records, five terms written as expressions
// (x1, x2, x1*x2, x3^2, (x1+x4)/2) and a response. Target: the fit with its report under 0.5 s
// on one core. Model selection: forward selection among the five terms on 200,000 records
// (fifteen fits and their step reports) under 2 s; and among ten candidates on 1,000,000
// records beside R's add1 on the same data (forward_selection_bench.R; goal: at least 5 times
// faster than R).
#include "numerics/report_sink.h"
#include "regression/model_selection.h"
#include "regression/regression_report.h"
#include "shell/data_table.h"
#include "shell/report_window.h"

#include "offscreen_app.h"
#include "rscript_timing.h"

#include <QFile>
#include <QTemporaryDir>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

namespace {

using namespace quorel;
using namespace quorel::regression;

void makeTable(DataTable& t, std::size_t rows) {
    DataTable::Contents c;
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0, 1);
    const char* names[] = {"x1", "x2", "x3", "x4", "y"};
    for (const char* n : names) {
        FieldDef d;
        d.name = d.label = QString::fromLatin1(n);
        c.fields.push_back(d);
        DataTable::Column col;
        col.num.resize(rows);
        col.null.assign(rows, 0);
        c.columns.push_back(std::move(col));
    }
    for (std::size_t r = 0; r < rows; ++r) {
        double x[4];
        for (int f = 0; f < 4; ++f) c.columns[static_cast<std::size_t>(f)].num[r] = x[f] = noise(gen);
        c.columns[4].num[r] = 1 + 2 * x[0] - x[1] + 0.5 * x[0] * x[1] + noise(gen);
        if (r % 97 == 0) c.columns[2].null[r] = 1;   // some missing values
    }
    c.rowCount = rows;
    c.states.assign(rows, DataTable::RowState::Inserted);
    c.orders.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) c.orders[r] = static_cast<std::int32_t>(r);
    t.load(std::move(c));
}

const std::vector<std::string> kTerms = {"x1", "x2", "x1*x2", "x3^2", "(x1+x4)/2"};

void BM_RegressionFitAndReport(benchmark::State& state) {
    DataTable t;
    makeTable(t, 1000000);
    for (auto _ : state) {
        const ModelTerms terms = prepareTerms(t, kTerms);
        const auto used = fieldsUsed(terms, 4);
        const RegressionFit f = fitRegression(RowSource{t, terms, 4, used});
        StringReportSink sink;
        writeRegressionReport(sink, {f, terms, "y", &t, 4, used}, RegressionReportOptions{});
        benchmark::DoNotOptimize(sink.text().size());
    }
}
BENCHMARK(BM_RegressionFitAndReport)->Unit(benchmark::kMillisecond);

// The same fit with the first term far from zero (x1 + 1e9): its long double values hold the
// coefficients to fewer digits than the report prints, so the fit is refined in doubled
// precision (passes over the records, counted in "passes").
void BM_RegressionFitRefined(benchmark::State& state) {
    DataTable t;
    makeTable(t, 1000000);
    const std::vector<std::string> terms = {"x1+1e9", "x2", "x1*x2", "x3^2", "(x1+x4)/2"};
    int passes = 0;
    for (auto _ : state) {
        const ModelTerms model = prepareTerms(t, terms);
        const auto used = fieldsUsed(model, 4);
        const RegressionFit f = fitRegression(RowSource{t, model, 4, used});
        StringReportSink sink;
        writeRegressionReport(sink, {f, model, "y", &t, 4, used}, RegressionReportOptions{});
        benchmark::DoNotOptimize(sink.text().size());
        passes = f.refinements;
    }
    state.counters["passes"] = passes;
}
BENCHMARK(BM_RegressionFitRefined)->Unit(benchmark::kMillisecond);

// The report with "Valores preditos e residuais" on 100,000 and 1,000,000 records: the engine
// alone, into a string.
void BM_PredictedValuesReport(benchmark::State& state) {
    DataTable t;
    makeTable(t, static_cast<std::size_t>(state.range(0)));
    RegressionReportOptions o;
    o.PR = true;
    for (auto _ : state) {
        const ModelTerms terms = prepareTerms(t, kTerms);
        const auto used = fieldsUsed(terms, 4);
        const RegressionFit f = fitRegression(RowSource{t, terms, 4, used});
        StringReportSink sink;
        writeRegressionReport(sink, {f, terms, "y", &t, 4, used}, o);
        benchmark::DoNotOptimize(sink.text().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PredictedValuesReport)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same report as the road writes it: into the report window, until the memo holds it all.
void BM_PredictedValuesIntoReportWindow(benchmark::State& state) {
    bench::offscreenApp();
    DataTable t;
    makeTable(t, static_cast<std::size_t>(state.range(0)));
    RegressionReportOptions o;
    o.PR = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<TFormNotaRich>();
        w->setFont("Courier New", 8);
        state.ResumeTiming();
        const ModelTerms terms = prepareTerms(t, kTerms);
        const auto used = fieldsUsed(terms, 4);
        const RegressionFit f = fitRegression(RowSource{t, terms, 4, used});
        writeRegressionReport(*w, {f, terms, "y", &t, 4, used}, o);
        QCoreApplication::processEvents();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PredictedValuesIntoReportWindow)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ForwardSelection(benchmark::State& state) {
    DataTable t;
    makeTable(t, 200000);
    SelectionOptions o;
    o.method = SelectionMethod::Forward;
    for (auto _ : state) {
        StringReportSink sink;
        runModelSelection(sink, t, prepareTerms(t, kTerms), {4}, o);
        benchmark::DoNotOptimize(sink.text().size());
    }
}
BENCHMARK(BM_ForwardSelection)->Unit(benchmark::kMillisecond);

// Ten candidates on 1,000,000 records: x1..x8 standard normal, y = 1 + 2 x1 - x2 + 0.5 x1 x2
// + 0.3 x3 + 0.2 x3^2 + 0.05 x4 + a standard normal error; the table, and the same doubles in a
// file for R (x1..x8 then y, column by column).
struct SelectionData {
    DataTable table;
    QTemporaryDir dir;
    QString file;
};

SelectionData& selectionData() {
    static SelectionData* s = [] {
        auto* d = new SelectionData;
        constexpr std::size_t rows = 1000000;
        DataTable::Contents c;
        std::mt19937 gen(23);
        std::normal_distribution<double> normal(0, 1);
        for (int f = 0; f < 9; ++f) {
            FieldDef def;
            def.name = def.label = f < 8 ? QStringLiteral("x%1").arg(f + 1) : QStringLiteral("y");
            c.fields.push_back(def);
            DataTable::Column col;
            col.num.resize(rows);
            col.null.assign(rows, 0);
            c.columns.push_back(std::move(col));
        }
        for (std::size_t r = 0; r < rows; ++r) {
            double x[8];
            for (int f = 0; f < 8; ++f) c.columns[static_cast<std::size_t>(f)].num[r] = x[f] = normal(gen);
            c.columns[8].num[r] = 1 + 2 * x[0] - x[1] + 0.5 * x[0] * x[1] + 0.3 * x[2] + 0.2 * x[2] * x[2] +
                                  0.05 * x[3] + normal(gen);
        }
        d->file = d->dir.filePath(QStringLiteral("selection.bin"));
        QFile f(d->file);
        if (f.open(QIODevice::WriteOnly))
            for (const auto& col : c.columns)
                f.write(reinterpret_cast<const char*>(col.num.data()), static_cast<qint64>(rows * sizeof(double)));
        c.rowCount = rows;
        c.states.assign(rows, DataTable::RowState::Inserted);
        c.orders.resize(rows);
        for (std::size_t r = 0; r < rows; ++r) c.orders[r] = static_cast<std::int32_t>(r);
        d->table.load(std::move(c));
        return d;
    }();
    return *s;
}

// Reports our seconds, R's (when Rscript is installed; measured once, in the same run) and how
// many times faster we are.
void BM_ForwardSelectionMillionRows(benchmark::State& state) {
    SelectionData& d = selectionData();
    const std::vector<std::string> candidates = {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x1*x2", "x3^2", "x5*x6"};
    SelectionOptions o;
    o.method = SelectionMethod::Forward;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        StringReportSink sink;
        runModelSelection(sink, d.table, prepareTerms(d.table, candidates), {8}, o);
        benchmark::DoNotOptimize(sink.text().size());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    seconds /= static_cast<double>(state.iterations());
    state.counters["seconds"] = seconds;
    if (const auto r = bench::rscriptSeconds(bench::benchSourceDir() + QStringLiteral("/forward_selection_bench.R"),
                                             {d.file, QStringLiteral("1000000")})) {
        state.counters["R_seconds"] = *r;
        state.counters["times_faster_than_R"] = *r / seconds;
    } else {
        state.SetLabel("Rscript not found: R's time not measured");
    }
}
BENCHMARK(BM_ForwardSelectionMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
