// Costs of the numerical routines that run on whole samples or scan: the column heap sort on a
// large sample, the chi-square quantile at the largest degrees of freedom the calculator sends it,
// and the non-central distribution functions at large non-centralities.
#include "numerics/beta_binomial.h"
#include "numerics/gamma_poisson.h"
#include "numerics/matrices.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace quorel;

static void BM_OrdenaColuna(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> u(-1e6, 1e6);
    std::vector<long double> values(n);
    for (auto& v : values) v = u(gen);
    for (auto _ : state) {
        state.PauseTiming();
        Matrizes A(n, 2);
        for (std::int32_t i = 0; i < n; ++i) A.M[i][0] = values[i];
        state.ResumeTiming();
        benchmark::DoNotOptimize(OrdenaColuna(A, 0));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OrdenaColuna)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_Qui2Quantil(benchmark::State& state) {
    const long double v = static_cast<long double>(state.range(0));
    for (auto _ : state) {
        std::int32_t ifault = 0;
        benchmark::DoNotOptimize(Qui2Quantil(ifault, v, 0.95L));
    }
}
BENCHMARK(BM_Qui2Quantil)->Arg(10)->Arg(1000)->Arg(150000)->Unit(benchmark::kMillisecond);

static void BM_tNaoCentral(benchmark::State& state) {
    const long double delta = static_cast<long double>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(tNaoCentral(delta + 1.0L, 20.0L, delta));
}
BENCHMARK(BM_tNaoCentral)->Arg(1)->Arg(10)->Arg(100);

static void BM_tNaoCentralQuantil(benchmark::State& state) {
    for (auto _ : state) {
        std::int32_t ifault = 0;
        benchmark::DoNotOptimize(tNaoCentralQuantil(ifault, 0.95L, 10.0L, 2.0L));
    }
}
BENCHMARK(BM_tNaoCentralQuantil)->Unit(benchmark::kMicrosecond);

static void BM_Qui2NaoCentral(benchmark::State& state) {
    const long double lambda = static_cast<long double>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Qui2NaoCentral(lambda + 10.0L, 10.0L, lambda));
}
BENCHMARK(BM_Qui2NaoCentral)->Arg(1)->Arg(100)->Arg(10000);
