// The analysis-of-variance engine on a large table: a 4 x 5 x 5 factorial with 1,000,000 rows and
// the full model A, B, C, A*B, A*C, B*C, A*B*C. Balanced: the whole table (copy of the columns,
// sums of squares, report) under 0.5 s on one core, with the engine's peak memory under 3 times
// the size of the four columns it reads. Unbalanced (random cell counts, sequential least squares
// on the cells): within 2 times the balanced time.
//
// The same analysis with Tukey on A at 10,000,000 rows, timed beside the plainest pass there is: one
// loop on one thread over the factors already coded as level numbers (32 bits, which the machine
// reads fastest) and the response, gathering the cells' counts and sums. Goal: the analysis,
// reading the table as it is, within 10 times that loop; the window's progress never more than
// 0.2 s apart. Beside the times: the processor time of the analysis on all its threads and the
// pages it made the system supply (page faults), which a loaded machine does not blur.
#include "anova/anova_state.h"
#include "anova/anova_table.h"
#include "numerics/progress.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"
#include "process_usage.h"
#include "silent_prompts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <random>
#include <vector>

// Heap accounting for the memory figure.
namespace {
std::atomic<long long> g_heapNow{0}, g_heapPeak{0};
void* counted(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const long long now = g_heapNow += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {}
    return p;
}
void uncounted(void* p) {
    if (!p) return;
    g_heapNow -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
} // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

namespace {

using namespace quorel;

constexpr int kRows = 1'000'000;

// Balanced: every cell of the 4 x 5 x 5 factorial 10,000 times. Unbalanced: each row falls in a
// cell drawn with weights 1 to 7, so the counts differ from cell to cell.
DataTable* makeTable(bool balanced) {
    auto* table = new DataTable;
    std::vector<FieldDef> defs;
    for (const char* name : {"A", "B", "C", "y"}) {
        FieldDef d;
        d.name = d.label = QString::fromLatin1(name);
        d.kind = KindNumber;
        defs.push_back(d);
    }
    std::mt19937 gen(12345);
    std::normal_distribution<double> noise(0.0, 4.0);
    std::vector<double> weights(100);
    for (int c = 0; c < 100; ++c) weights[static_cast<std::size_t>(c)] = 1 + (c * 37) % 7;
    std::discrete_distribution<int> cell(weights.begin(), weights.end());
    std::vector<DataTable::LoadedRow> rows(kRows);
    for (int r = 0; r < kRows; ++r) {
        const int k = balanced ? r % 100 : cell(gen);
        const int a = k % 4 + 1, b = (k / 4) % 5 + 1, c = (k / 20) % 5 + 1;
        const double y = 100 + 2.0 * a + 1.5 * b - c + 0.3 * a * b + std::round(noise(gen) * 10) / 10;
        rows[static_cast<std::size_t>(r)].values = {double(a), double(b), double(c), y};
    }
    table->load(defs, std::move(rows), {}, 1);
    return table;
}

DataTable& bigTable() {
    static DataTable* t = makeTable(true);
    return *t;
}

DataTable& unbalancedTable() {
    static DataTable* t = makeTable(false);
    return *t;
}

anova::AnovaState fullModel() {
    anova::AnovaState st;
    st.lines = {"A", "B", "C", "A*B", "A*C", "B*C", "A*B*C", "Fim"};
    st.Num_FV = 8;
    st.Num_Erros = 1;
    const std::uint8_t kinds[] = {0, 1, 1, 1, 2, 2, 2, 2, 4};
    for (int i = 1; i <= 8; ++i) st.Tipo_FV[static_cast<std::size_t>(i)] = kinds[i];
    st.responses = {"y"};
    st.Num_Var = 1;
    return st;
}

void fullFactorial(benchmark::State& state, DataTable& table, const char* note) {
    bench::SilentPrompts prompts;
    long long peak = 0;
    std::size_t reportBytes = 0;
    bool noted = false;
    for (auto _ : state) {
        anova::AnovaState st = fullModel();
        StringReportSink out;
        const long long before = g_heapNow.load();
        g_heapPeak = before;
        anova::Executa_Anava(st, table, out, prompts);
        peak = g_heapPeak.load() - before;
        reportBytes = out.text().size();
        noted = out.text().find(note) != std::string::npos;
        benchmark::DoNotOptimize(reportBytes);
    }
    if (!noted) state.SkipWithError("the report is not the expected one");
    const double columnBytes = 4.0 * kRows * sizeof(double);
    state.counters["engine_peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["columns_MB"] = columnBytes / 1e6;
    state.counters["peak_over_columns"] = static_cast<double>(peak) / columnBytes;
}

void BM_FullFactorialMillionRows(benchmark::State& state) { fullFactorial(state, bigTable(), "A*B*C"); }
BENCHMARK(BM_FullFactorialMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FullFactorialMillionRowsUnbalanced(benchmark::State& state) {
    fullFactorial(state, unbalancedTable(), "somas de quadrados seqüenciais");
}
BENCHMARK(BM_FullFactorialMillionRowsUnbalanced)->Unit(benchmark::kMillisecond)->Iterations(3);

// The line A*B*C of the same table broken down by A within each of the 25 combinations of B and C,
// with Tukey and Scott-Knott. Target: the whole run under 1 s on one core.
void BM_BreakdownOfThreeWayInteraction(benchmark::State& state) {
    DataTable& table = bigTable();
    bench::SilentPrompts prompts;
    std::size_t reportBytes = 0;
    for (auto _ : state) {
        anova::AnovaState st;
        st.lines = {"A", "B", "C", "A*B*C", "Fim"};
        st.Num_FV = 5;
        st.Num_Erros = 1;
        const std::uint8_t kinds[] = {0, 1, 1, 1, 2, 4};
        for (int i = 1; i <= 5; ++i) st.Tipo_FV[static_cast<std::size_t>(i)] = kinds[i];
        st.Opcao_FV[4][0] = 2;
        st.Opcao_FV[4][1] = anova::TestTukey;
        st.Opcao_FV[4][2] = anova::TestScottKnott;
        st.Fator_Desdob[4][1] = st.Fator_Desdob[4][2] = 1;
        st.Alpha_FV[4][1] = st.Alpha_FV[4][2] = 0.05L;
        st.responses = {"y"};
        st.Num_Var = 1;
        StringReportSink out;
        anova::Executa_Anava(st, table, out, prompts);
        reportBytes = out.text().size();
        benchmark::DoNotOptimize(reportBytes);
    }
    state.counters["report_kB"] = static_cast<double>(reportBytes) / 1e3;
}
BENCHMARK(BM_BreakdownOfThreeWayInteraction)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000,000 rows of the balanced factorial, loaded in column form.
DataTable& tenMillionRows() {
    static DataTable* t = [] {
        constexpr std::size_t n = 10'000'000;
        auto* table = new DataTable;
        DataTable::Contents c;
        for (const char* name : {"A", "B", "C", "y"}) {
            FieldDef d;
            d.name = d.label = QString::fromLatin1(name);
            d.kind = KindNumber;
            c.fields.push_back(d);
            DataTable::Column col;
            col.num.resize(n);
            col.null.assign(n, 0);
            c.columns.push_back(std::move(col));
        }
        std::mt19937 gen(54321);
        std::normal_distribution<double> noise(0.0, 4.0);
        for (std::size_t r = 0; r < n; ++r) {
            const int k = static_cast<int>(r % 100);
            const int a = k % 4 + 1, b = (k / 4) % 5 + 1, cc = (k / 20) % 5 + 1;
            c.columns[0].num[r] = a;
            c.columns[1].num[r] = b;
            c.columns[2].num[r] = cc;
            c.columns[3].num[r] = 100 + 2.0 * a + 1.5 * b - cc + 0.3 * a * b + std::round(noise(gen) * 10) / 10;
        }
        c.rowCount = n;
        c.states.assign(n, DataTable::RowState::Inserted);
        c.orders.resize(n);
        for (std::size_t r = 0; r < n; ++r) c.orders[r] = static_cast<std::int32_t>(r);
        table->load(std::move(c));
        return table;
    }();
    return *t;
}

// The longest time the window would go without a look at its events: between two reports of
// progress, counted from the start of the analysis to its end whatever the pieces of work between.
class GapProgress : public Progress {
public:
    using Clock = std::chrono::steady_clock;
    double maxGap = 0;
    void start() { last_ = Clock::now(); }
    void begin(const std::string&, std::int64_t) override {}
    bool step(std::int64_t) override {
        mark();
        return true;
    }
    void end() override {}
    void mark() {
        const auto now = Clock::now();
        maxGap = std::max(maxGap, std::chrono::duration<double>(now - last_).count());
        last_ = now;
    }

private:
    Clock::time_point last_;
};

// The table's factors coded as level numbers 0, 1, ... (their values are 1, 2, ...) and its
// response, for the plain pass.
struct CodedColumns {
    std::vector<std::uint32_t> a, b, c;
    const double* y = nullptr;
    std::uint32_t nb = 0, nc = 0, cells = 0;
};

const CodedColumns& codedColumns() {
    static const CodedColumns coded = [] {
        const DataTable& t = tenMillionRows();
        const std::size_t n = static_cast<std::size_t>(t.recordCount());
        CodedColumns k;
        std::vector<std::uint32_t>* out[] = {&k.a, &k.b, &k.c};
        std::uint32_t levels[3] = {0, 0, 0};
        for (int f = 0; f < 3; ++f) {
            out[f]->resize(n);
            for (std::size_t r = 0; r < n; ++r) {
                const auto code = static_cast<std::uint32_t>(t.column(f).num[r]) - 1;
                (*out[f])[r] = code;
                levels[f] = std::max(levels[f], code + 1);
            }
        }
        k.y = t.column(3).num.data();
        k.nb = levels[1];
        k.nc = levels[2];
        k.cells = levels[0] * levels[1] * levels[2];
        return k;
    }();
    return coded;
}

// The plain pass: every row's cell from its codes, its count and its sum.
double plainPass(const CodedColumns& k) {
    std::vector<std::uint64_t> count(k.cells, 0);
    std::vector<double> sum(k.cells, 0.0);
    const std::uint32_t *a = k.a.data(), *b = k.b.data(), *c = k.c.data();
    const double* y = k.y;
    const std::size_t n = k.a.size();
    for (std::size_t r = 0; r < n; ++r) {
        const std::uint32_t cell = (a[r] * k.nb + b[r]) * k.nc + c[r];
        ++count[cell];
        sum[cell] += y[r];
    }
    double s = 0;
    for (std::uint32_t i = 0; i < k.cells; ++i) s += sum[i] / static_cast<double>(count[i]);
    return s;
}

void BM_TenMillionRowsAgainstPlainPass(benchmark::State& state) {
    DataTable& table = tenMillionRows();
    const CodedColumns& coded = codedColumns();
    bench::SilentPrompts prompts;
    using Clock = std::chrono::steady_clock;
    double program = 1e300, limit = 1e300, gap = 0, cold = 0, cpu = 1e300;
    long faults = 0;
    for (auto _ : state) {
        // The plain pass at its best of a few runs: it is the machine's own limit.
        for (int i = 0; i < 5; ++i) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(plainPass(coded));
            limit = std::min(limit, std::chrono::duration<double>(Clock::now() - t0).count());
        }
        anova::AnovaState st = fullModel();
        st.Opcao_FV[1][0] = 1;
        st.Opcao_FV[1][1] = anova::TestTukey;
        st.Alpha_FV[1][1] = 0.05L;
        StringReportSink out;
        GapProgress gaps;
        setProgress(&gaps);
        const long faults0 = bench::pageFaults();
        const double cpu0 = bench::processCpuSeconds();
        const auto t2 = Clock::now();
        gaps.start();
        anova::Executa_Anava(st, table, out, prompts);
        gaps.mark();
        const auto t3 = Clock::now();
        cpu = std::min(cpu, bench::processCpuSeconds() - cpu0);
        faults = bench::pageFaults() - faults0;
        setProgress(nullptr);
        if (out.text().find("Teste Tukey para a FV A") == std::string::npos) state.SkipWithError("the report is not the expected one");
        program = std::min(program, std::chrono::duration<double>(t3 - t2).count());
        if (cold == 0) cold = std::chrono::duration<double>(t3 - t2).count();
        gap = std::max(gap, gaps.maxGap);
    }
    state.counters["program_s"] = program;
    state.counters["program_first_run_s"] = cold;
    state.counters["program_cpu_s"] = cpu;
    state.counters["page_faults"] = static_cast<double>(faults);
    state.counters["plain_pass_s"] = limit;
    state.counters["ratio"] = program / limit;
    state.counters["max_progress_gap_s"] = gap;
}
BENCHMARK(BM_TenMillionRowsAgainstPlainPass)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
