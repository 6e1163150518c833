// Generating the largest designs the dialogs accept: 100,000 plots of a split-plot randomised
// block design with seven factors, and a 100 x 100 lattice in 10 replicates, each written into a
// table, saved and given its field book; and the field book of the 100,000 plots written into the
// report window (goal: under 2 s from the table to the memo).
#include "data/data_table.h"
#include "engines/designs/lattice_design.h"
#include "engines/designs/randomised_design.h"
#include "numerics/report_sink.h"
#include "services/random.h"
#include "windows/common/report_window.h"

#include "offscreen_app.h"

#include <QApplication>

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace quorel;
using namespace quorel::designs;

namespace {

// Builds the largest randomised-block split-plot design the dialogs accept. It is returned by
// value, so each benchmark starts from an identical design.
RandomisedDesign largestDesign() {
    RandomisedDesign d;
    d.dic = false;
    d.Num_Rep = 10;
    d.Num_FP = 4;
    d.Num_FS = 3;
    d.Niveis_Fator = {5, 4, 5, 2, 5, 5, 2};   // 10 x 10,000 = 100,000 plots
    // One name per entry of Niveis_Fator, so the seven names line up with the seven level counts.
    for (int i = 1; i <= 7; ++i) d.Nome_Fator.push_back(QStringLiteral("F%1").arg(i));
    return d;
}

// Each iteration repeats the dialog's whole path. The plots are generated, written and saved in
// order, then randomised, numbered from 1, rewritten and saved again before the field book is
// built. The generator is seeded once outside the loop, so each iteration draws a different
// randomisation.
void BM_RandomisedBlocksWithSubplots(benchmark::State& state) {
    QTemporaryDir dir;
    const RandomisedDesign d = largestDesign();
    const QString file = dir.filePath(QStringLiteral("plano.bdt"));
    Random rng;
    rng.seed(1);
    for (auto _ : state) {
        DataTable t;
        createDesignTable(t, d);
        PlotRecords plots = Gera_Parcelas(d);
        writePlots(t, plots);
        saveDesignTable(t, file, QString(), QString());
        Casualiza_DBC(plots, d, rng);
        numberPlots(plots, 1);
        writePlots(t, plots);
        saveDesignTable(t, file, QString(), QString());
        StringReportSink out;
        Relatorio_Campo(t, d, file, out);
        // Using the report's size keeps the optimiser from discarding the generated text.
        benchmark::DoNotOptimize(out.text().size());
    }
    // Counting plots as items makes the reported rate plots per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * d.plots()));
}
BENCHMARK(BM_RandomisedBlocksWithSubplots)->Unit(benchmark::kMillisecond);

// The randomised 100,000 plots in a table, made once.
const DataTable& largestDesignTable() {
    // The table is allocated on first call and never freed, so it lives for the whole process. The
    // two field-book benchmarks share it, and its construction stays out of their timings. It uses
    // seed 1 and the same call order as the first iteration above, so the layouts match.
    static DataTable* t = [] {
        auto* table = new DataTable;
        const RandomisedDesign d = largestDesign();
        createDesignTable(*table, d);
        PlotRecords plots = Gera_Parcelas(d);
        Random rng;
        rng.seed(1);
        Casualiza_DBC(plots, d, rng);
        numberPlots(plots, 1);
        writePlots(*table, plots);
        return table;
    }();
    return *t;
}

// The field book's text alone, the part of the work before the report window.
void BM_FieldBookText(benchmark::State& state) {
    const RandomisedDesign d = largestDesign();
    const DataTable& t = largestDesignTable();
    for (auto _ : state) {
        StringReportSink out;
        // The file name is only written into the text; nothing is read or saved here.
        Relatorio_Campo(t, d, QStringLiteral("plano.bdt"), out);
        benchmark::DoNotOptimize(out.text().size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * d.plots()));
}
BENCHMARK(BM_FieldBookText)->Unit(benchmark::kMillisecond);

void BM_FieldBookIntoReportWindow(benchmark::State& state) {
    bench::offscreenApp();
    const RandomisedDesign d = largestDesign();
    const DataTable& t = largestDesignTable();
    // Arg(0) measures a hidden window and Arg(1) a shown one.
    const bool shown = state.range(0) != 0;
    for (auto _ : state) {
        // Creating, styling, showing and later destroying the window are kept out of the timing.
        // Only writing the field book into the window and the event processing after it are timed.
        state.PauseTiming();
        auto w = std::make_unique<TFormNotaRich>();
        w->setFont("Courier New", 8);
        if (shown) {
            w->show();
            QCoreApplication::processEvents();
        }
        state.ResumeTiming();
        Relatorio_Campo(t, d, QStringLiteral("plano.bdt"), *w);
        // Events the writes left pending run here, so their cost counts toward the total.
        QCoreApplication::processEvents();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * d.plots()));
}
BENCHMARK(BM_FieldBookIntoReportWindow)->Arg(0)->Arg(1)->ArgName("shown")->Unit(benchmark::kMillisecond);

// Ten replicates of 100 blocks of 100 plots. Num_Trat() and plots() are derived from these fields.
// Treatments are randomised over the layout before it is written, and the table is saved once
// before its report is produced.
void BM_Lattice100(benchmark::State& state) {
    QTemporaryDir dir;
    LatticeDesign d;
    d.Num_Rep_Lat = 10;
    d.Num_Blocos = 100;
    d.Tam_Bloco = 100;
    const QString file = dir.filePath(QStringLiteral("latice.bdt"));
    Random rng;
    rng.seed(1);
    for (auto _ : state) {
        DataTable t;
        createLatticeTable(t);
        LatticeLayout layout = generateLattice(d);
        Casualiza_Tratamentos(layout.plots, d.Num_Trat(), rng);
        writePlots(t, layout.plots);
        saveDesignTable(t, file, QString(), QString());
        StringReportSink out;
        Relatorio_LAT(t, file, out);
        benchmark::DoNotOptimize(out.text().size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * d.plots()));
}
BENCHMARK(BM_Lattice100)->Unit(benchmark::kMillisecond);

} // namespace
