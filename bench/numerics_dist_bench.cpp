// Costs of the distribution routines the analysis of variance calls per table line and per test.
// Targets: qtrng under 1 ms per call, apf under 2 microseconds per call.
#include "numerics/chi2_f.h"
#include "numerics/normal_t.h"
#include "numerics/studentized_range.h"

#include <benchmark/benchmark.h>

using namespace quorel;

namespace {

void BM_qtrng(benchmark::State& state)
{
    const long double v = static_cast<long double>(state.range(0));
    const long double r = static_cast<long double>(state.range(1));
    for (auto _ : state) {
        int32_t ifault = 0;
        benchmark::DoNotOptimize(qtrng(ifault, 0.95L, v, r));
    }
}
BENCHMARK(BM_qtrng)->Args({10, 3})->Args({20, 5})->Args({60, 10})->Args({5, 4})->Unit(benchmark::kMicrosecond);

void BM_prtrng(benchmark::State& state)
{
    for (auto _ : state) {
        int32_t ifault = 0;
        benchmark::DoNotOptimize(prtrng(ifault, 3.5L, static_cast<long double>(state.range(0)), 4));
    }
}
BENCHMARK(BM_prtrng)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_apf(benchmark::State& state)
{
    const int32_t df1 = static_cast<int32_t>(state.range(0));
    const int32_t df2 = static_cast<int32_t>(state.range(1));
    long double f = 0.3L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(apf(f, df1, df2));
        f = f < 6 ? f + 0.37L : 0.3L;
    }
}
BENCHMARK(BM_apf)->Args({3, 20})->Args({4, 12})->Args({10, 50})->Args({2, 100});

void BM_apinvf(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(apinvf(0.95L, 4, 20));
}
BENCHMARK(BM_apinvf);

} // namespace
