// The window during long work: the longest time the event loop goes without a turn while a data
// file of 10,000,000 rows x 10 numeric fields opens through the data editor's Abrir (the file
// read beside the table open before, which it then replaces, the grid shown), while the data
// editor's Importar reads a csv of 4,000,000 rows, an xlsx workbook of 1,000,000 rows and an ods
// one of 250,000 (10 fields, two of them texts) and saves the table beside it, and while an
// analysis of variance of 1,000,000 rows runs (the full 4 x 5 x 5 factorial with Tukey on A), all
// through the program's own progress window. Goal: under 0.2 s, on an idle machine and under a
// load of 4 times the cores.
//
// A timer of the event loop due every 2 ms marks each turn. Counters: max_gap_s is the longest
// time between two marks (the start and the end of the work counting as marks), over all
// iterations; work_s the median seconds of the work; turns the marks of the last iteration.
#include "data/bdt_file.h"
#include "data/data_table.h"
#include "data/export_csv.h"
#include "data/export_spreadsheet.h"
#include "engines/anova/anova_state.h"
#include "engines/anova/anova_table.h"
#include "factorial_table.h"
#include "large_table.h"
#include "numerics/progress.h"
#include "numerics/report_sink.h"
#include "offscreen_app.h"
#include "services/prompts.h"
#include "silent_prompts.h"
#include "windows/common/graph_form.h"
#include "windows/common/progress_window.h"

#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quorel;

namespace {

using Clock = std::chrono::steady_clock;

// Watches the event loop's turns while work runs, through the program's progress window.
class TurnWatch {
public:
    TurnWatch() {
        bench::offscreenApp();
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { mark(); });
        setProgress(&progress_);
    }
    ~TurnWatch() { setProgress(nullptr); }

    template <class Work>
    void run(Work work) {
        turns_ = 0;
        timer_.start();
        const Clock::time_point t0 = Clock::now();
        last_ = t0;
        work();
        mark();
        timer_.stop();
        times_.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }

    void report(benchmark::State& state) {
        std::sort(times_.begin(), times_.end());
        state.counters["max_gap_s"] = maxGap_;
        state.counters["work_s"] = times_.empty() ? 0 : times_[times_.size() / 2];
        state.counters["turns"] = turns_;
    }

private:
    void mark() {
        const Clock::time_point now = Clock::now();
        const double gap = std::chrono::duration<double>(now - last_).count();
        if (gap > 0.05 && std::getenv("QUOREL_GAPS"))
            std::fprintf(stderr, "gap %.3f s from %.6f to %.6f\n", gap,
                         std::chrono::duration<double>(last_.time_since_epoch()).count(),
                         std::chrono::duration<double>(now.time_since_epoch()).count());
        maxGap_ = std::max(maxGap_, gap);
        last_ = now;
        ++turns_;
    }
    QtProgress progress_;
    QTimer timer_;
    Clock::time_point last_;
    double maxGap_ = 0;
    int turns_ = 0;
    std::vector<double> times_;
};

// Answers the open dialog with one file.
class OpenPrompts : public bench::SilentPrompts {
public:
    explicit OpenPrompts(QString file) : file_(std::move(file)) {}
    QString openFileName(const QString&, const QString&, const QString&, QString*) override { return file_; }
    void showMessage(const QString& text) override { said = text.toStdString(); }
    std::string said;   // the last message
    // Yes to every question that offers it: the imported table's data file is written over.
    Answer messageDlg(const QString&, MsgType, const std::vector<Answer>& answers, const QString&) override {
        return std::find(answers.begin(), answers.end(), Answer::Yes) != answers.end() ? Answer::Yes : Answer::Ok;
    }

private:
    QString file_;
};

void BM_OpenBdt10MThroughTheEditor(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.bdt"));
    {
        DataTable t;
        bench::makeLargeTable(t, 10'000'000, 10);
        saveBdtFile(t, file);
    }
    TurnWatch watch;
    OpenPrompts prompts(file);
    setPrompts(&prompts);
    DataTable table;
    TGraphForm form(table);
    form.show();
    for (auto _ : state) {
        // From the second iteration on, the table that was open (the same 10M rows) is replaced.
        watch.run([&] { form.Abrir1Click(); });
        if (table.recordCount() != 10'000'000) state.SkipWithError("not opened");
    }
    watch.report(state);
    setPrompts(nullptr);
}
BENCHMARK(BM_OpenBdt10MThroughTheEditor)->Unit(benchmark::kMillisecond)->Iterations(3);

// Imports a file made from a large table of the given rows through the data editor's Importar
// (the table open before, the same one, replaced; the imported table saved beside its source).
template <class Write>
void importThroughTheEditor(benchmark::State& state, const char* name, std::size_t rows, Write write) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(name));
    {
        DataTable t;
        bench::makeLargeTable(t, rows, 10, 2);
        write(t, file);
    }
    TurnWatch watch;
    OpenPrompts prompts(file);
    setPrompts(&prompts);
    DataTable table;
    TGraphForm form(table);
    form.show();
    for (auto _ : state) {
        watch.run([&] { form.Importar1Click(); });
        // A workbook's rows whose first cell is empty (every 97th) are left out.
        if (table.recordCount() < static_cast<int>(rows - rows / 96)) state.SkipWithError(("not imported: " + prompts.said).c_str());
    }
    watch.report(state);
    setPrompts(nullptr);
}

void BM_ImportCsv4MThroughTheEditor(benchmark::State& state) {
    importThroughTheEditor(state, "big.csv", 4'000'000, [](const DataTable& t, const QString& f) { ExportCSV(t, f); });
}
BENCHMARK(BM_ImportCsv4MThroughTheEditor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportXlsx1MThroughTheEditor(benchmark::State& state) {
    importThroughTheEditor(state, "big.xlsx", 1'000'000,
                           [](const DataTable& t, const QString& f) { ExportSpreadsheet(t, f, SpreadsheetFormat::Xlsx); });
}
BENCHMARK(BM_ImportXlsx1MThroughTheEditor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportOds250kThroughTheEditor(benchmark::State& state) {
    importThroughTheEditor(state, "big.ods", 250'000,
                           [](const DataTable& t, const QString& f) { ExportSpreadsheet(t, f, SpreadsheetFormat::Ods); });
}
BENCHMARK(BM_ImportOds250kThroughTheEditor)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 4 x 5 x 5 factorial, every cell 10,000 times, y with a little noise.
DataTable& millionRows() {
    static DataTable* t = bench::makeFactorialTable(1'000'000, 12345);
    return *t;
}

void BM_Anova1MRows(benchmark::State& state) {
    DataTable& table = millionRows();
    TurnWatch watch;
    bench::SilentPrompts prompts;
    for (auto _ : state) {
        anova::AnovaState st;
        st.lines = {"A", "B", "C", "A*B", "A*C", "B*C", "A*B*C", "Fim"};
        st.Num_FV = 8;
        st.Num_Erros = 1;
        const std::uint8_t kinds[] = {0, 1, 1, 1, 2, 2, 2, 2, 4};
        for (int i = 1; i <= 8; ++i) st.Tipo_FV[static_cast<std::size_t>(i)] = kinds[i];
        st.Opcao_FV[1][0] = 1;
        st.Opcao_FV[1][1] = anova::TestTukey;
        st.Alpha_FV[1][1] = 0.05L;
        st.responses = {"y"};
        st.Num_Var = 1;
        StringReportSink out;
        watch.run([&] { anova::Executa_Anava(st, table, out, prompts); });
        if (out.text().find("Teste Tukey para a FV A") == std::string::npos) state.SkipWithError("the report is not the expected one");
    }
    watch.report(state);
}
BENCHMARK(BM_Anova1MRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
