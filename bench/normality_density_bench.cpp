// Shapiro-Wilk test of table fields and the kernel density estimate on large samples.
#include "large_table.h"
#include "numerics/report_sink.h"
#include "regression/kernel_density.h"
#include "regression/shapiro_wilk_commands.h"
#include "shell/data_table.h"

#include <benchmark/benchmark.h>

using namespace quorel;
using namespace quorel::regression;

// The test on three fields of a table of 5000 records (the largest recommended sample).
static void BM_ShapiroWilkFields(benchmark::State& state)
{
    DataTable t;
    bench::makeLargeTable(t, static_cast<std::size_t>(state.range(0)), 3);
    for (auto _ : state) {
        StringReportSink report;
        swTestFields(report, t, {0, 1, 2});
        benchmark::DoNotOptimize(report.text());
    }
}
BENCHMARK(BM_ShapiroWilkFields)->Arg(5000)->Unit(benchmark::kMillisecond);

// A Gaussian kernel estimate of a field of n records on the default 200 points.
static void BM_KernelEstimate(benchmark::State& state)
{
    DataTable t;
    bench::makeLargeTable(t, static_cast<std::size_t>(state.range(0)), 1);
    KernelSettings s;
    kernLoadField(s, t, 0);
    for (auto _ : state) {
        const Matrizes est = KernelEstimate(s, s.Kern_Dados, BandwidthNormal, KernelGaussian, 200);
        benchmark::DoNotOptimize(est.M[0]);
    }
}
BENCHMARK(BM_KernelEstimate)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
