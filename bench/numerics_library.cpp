// Costs per call of the rest of the numerical library: ln Gamma, the gamma, beta, binomial and
// Poisson functions and quantiles, the non-central t and chi-square at small and large
// non-centralities, the matrix routines, and the column heap sort on a large sample.
// bench/numerics_r_timing.R measures R's equivalents in the same run (counters R_ns and R/new, as
// in numerics_dist_bench).
//
// How many times faster each routine is than the version it replaced (old/new, cost per call of
// the old routine over that of the present one, on the same arguments), measured on 15/12/2026 on
// 8 cores at 2.1 GHz, the last time both were built (below 1 the present one is the slower); the
// old versions are no longer kept.
//   LnGama 1.89215, GamaIncompleta/3 6.42003, GamaIncompleta/200 3.98915
//   PoissonAcumulada/4 5.80558, PoissonAcumulada/1000 2.23801, GamaQuantil/3 75.6816
//   GamaQuantil/100 1.96042k, GamaQuantil/10000 193.425k, Qui2Quantil/10 54.266
//   Qui2Quantil/1000 6.23791k, Qui2Quantil/150000 746.489k, BetaIncompleta 1.70722
//   BinomialAcumulada/10 14.8938, BinomialAcumulada/1000 2.69677, tNaoCentral/1 2.77531
//   tNaoCentral/10 2.27369, tNaoCentral/100 18.3898, tNaoCentral/10000 196.393
//   tNaoCentralQuantil/0 110.863, tNaoCentralQuantil/2 13.5704, tNaoCentralQuantil/50 390.931
//   Qui2NaoCentral/1 3.85591, Qui2NaoCentral/100 3.86296, Qui2NaoCentral/10000 0.938471
//   Qui2NaoCentral/1000000 4.16303, Sweep/10 0.919608, Sweep/50 0.969915, Cholesky/10 1.05712
//   Cholesky/50 0.989888, AutoSistema/10 0.963637, AutoSistema/50 0.963732
#include "numerics/beta_binomial.h"
#include "numerics/gamma_poisson.h"
#include "numerics/matrices.h"

#include "numerics_compare.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <random>

using namespace quorel;
using benchtools::timeAgainstR;

namespace {

template <class A>
long double at(const A& a, std::size_t i) { return a[i % a.size()]; }

constexpr std::array<long double, 8> kP = {1e-6L, 0.001L, 0.025L, 0.3L, 0.5L, 0.9L, 0.975L, 0.9995L};
constexpr std::array<long double, 8> kScale = {0.05L, 0.3L, 0.7L, 0.95L, 1.05L, 1.4L, 2.0L, 3.1L};

void BM_LnGama(benchmark::State& s)
{
    constexpr std::array<long double, 6> x = {0.3L, 1.7L, 4.5L, 12.0L, 99.5L, 5000.5L};
    timeAgainstR(s, [&](std::size_t i) { int32_t f = 0; return LnGama(f, at(x, i)); }, "lgamma");
}
BENCHMARK(BM_LnGama);

void BM_GamaIncompleta(benchmark::State& s)
{
    const auto a = static_cast<long double>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { int32_t f = 0; return GamaIncompleta(f, a * at(kScale, i), a); }, "pgamma a=" + std::to_string(static_cast<int>(a)));
}
BENCHMARK(BM_GamaIncompleta)->Arg(3)->Arg(200);

void BM_PoissonAcumulada(benchmark::State& s)
{
    const auto mean = static_cast<long double>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { return PoissonAcumulada(mean, static_cast<int32_t>(mean * at(kScale, i))); }, "ppois mean=" + std::to_string(static_cast<int>(mean)));
}
BENCHMARK(BM_PoissonAcumulada)->Arg(4)->Arg(1000);

// The old quantile scanned upward in steps of 0.1, so its cost grew with the quantile.
void BM_GamaQuantil(benchmark::State& s)
{
    const auto a = static_cast<long double>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { int32_t f = 0; return GamaQuantil(f, at(kP, i), a, 1); }, "qgamma a=" + std::to_string(static_cast<int>(a)));
}
BENCHMARK(BM_GamaQuantil)->Arg(3)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Qui2Quantil(benchmark::State& s)
{
    const auto v = static_cast<long double>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { int32_t f = 0; return Qui2Quantil(f, v, at(kP, i)); }, "qchisq v=" + std::to_string(static_cast<int>(v)));
}
BENCHMARK(BM_Qui2Quantil)->Arg(10)->Arg(1000)->Arg(150000)->Unit(benchmark::kMicrosecond);

void BM_BetaIncompleta(benchmark::State& s)
{
    constexpr std::array<long double, 6> x = {0.02L, 0.2L, 0.45L, 0.55L, 0.8L, 0.98L};
    timeAgainstR(s, [&](std::size_t i) { int32_t f = 0; return BetaIncompleta(f, at(x, i), 2.5L, 3.5L); }, "pbeta 2.5,3.5");
}
BENCHMARK(BM_BetaIncompleta);

void BM_BinomialAcumulada(benchmark::State& s)
{
    const auto n = static_cast<long double>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { int32_t f = 0; return BinomialAcumulada(f, std::floor(n * 0.3L * at(kScale, i)), n, 0.3L); }, "pbinom n=" + std::to_string(static_cast<int>(n)));
}
BENCHMARK(BM_BinomialAcumulada)->Arg(10)->Arg(1000);

// delta is the benchmark's argument: the old sum ran at most 10,000 steps each way (and then
// gave wrong values), so from about 5,000 on it costs a fixed amount.
void BM_tNaoCentral(benchmark::State& s)
{
    const auto delta = static_cast<long double>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { return tNaoCentral(delta * at(kScale, i), 20.0L, delta); }, "pt ncp=" + std::to_string(static_cast<int>(delta)) + " df=20");
}
BENCHMARK(BM_tNaoCentral)->Arg(1)->Arg(10)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_tNaoCentralQuantil(benchmark::State& s)
{
    const auto delta = static_cast<long double>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { int32_t f = 0; return tNaoCentralQuantil(f, at(kP, i), 10.0L, delta); }, "qt ncp=" + std::to_string(static_cast<int>(delta)) + " df=10");
}
BENCHMARK(BM_tNaoCentralQuantil)->Arg(0)->Arg(2)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_Qui2NaoCentral(benchmark::State& s)
{
    const auto lambda = static_cast<long double>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { return Qui2NaoCentral((lambda + 10) * at(kScale, i), 10.0L, lambda); }, lambda == 1000000 ? std::string("pchisq ncp=1e6 df=10") : "pchisq ncp=" + std::to_string(static_cast<int>(lambda)) + " df=10");
}
BENCHMARK(BM_Qui2NaoCentral)->Arg(1)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A random symmetric positive definite n x n matrix (X'X of a 2n x n X).
Matrizes spd(std::int32_t n)
{
    std::mt19937 gen(7);
    std::normal_distribution<double> z;
    std::vector<double> x(static_cast<std::size_t>(2 * n * n));
    for (auto& v : x) v = z(gen);
    Matrizes A(n, n);
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < n; ++j) {
            long double s = 0;
            for (std::int32_t k = 0; k < 2 * n; ++k) s += x[static_cast<std::size_t>(k * n + i)] * x[static_cast<std::size_t>(k * n + j)];
            A.M[i][j] = s;
        }
    return A;
}

void BM_Sweep(benchmark::State& s)
{
    const Matrizes A = spd(static_cast<std::int32_t>(s.range(0)));
    timeAgainstR(s, [&](std::size_t) { long double det = 0; return Sweep(A, det).M[0][0]; });
}
BENCHMARK(BM_Sweep)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_Cholesky(benchmark::State& s)
{
    const Matrizes A = spd(static_cast<std::int32_t>(s.range(0)));
    timeAgainstR(s, [&](std::size_t) { long double det = 0; return Cholesky(A, det).M[0][0]; });
}
BENCHMARK(BM_Cholesky)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_AutoSistema(benchmark::State& s)
{
    const Matrizes A = spd(static_cast<std::int32_t>(s.range(0)));
    timeAgainstR(s, [&](std::size_t) { long double det = 0, rank = 0, trace = 0; return AutoSistema(A, 'A', det, rank, trace).M[0][0]; });
}
BENCHMARK(BM_AutoSistema)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_OrdenaColuna(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> u(-1e6, 1e6);
    std::vector<long double> values(static_cast<std::size_t>(n));
    for (auto& v : values) v = u(gen);
    for (auto _ : state) {
        state.PauseTiming();
        Matrizes A(n, 2);
        for (std::int32_t i = 0; i < n; ++i) A.M[i][0] = values[static_cast<std::size_t>(i)];
        state.ResumeTiming();
        benchmark::DoNotOptimize(OrdenaColuna(A, 0));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OrdenaColuna)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
