// Costs per call of the distribution routines the analysis of variance, the tests and the
// calculators call: normal, t, chi-square, F and the studentized range, each beside R's equivalent
// on the same arguments (R_ns, and R/new: above 1, ours is the faster), which
// bench/numerics_r_timing.R measures in the same run.
//
// How many times faster each routine is than the version it replaced (old/new, cost per call of
// the old routine over that of the present one, on the same arguments), measured on 15/12/2026 on
// 8 cores at 2.1 GHz, the last time both were built (below 1 the present one is the slower); the
// old versions are no longer kept.
//   apnormal 3.23247, ppnd16 2.58221, apte/3 1.21605, apte/10 1.28533, apte/120 1.47378
//   apinvte/3 0.678066, apinvte/10 0.726838, apinvte/120 1.24615, apqui2/4 3.81951
//   apqui2/30 13.0634, ppchi2/4 2.38052, ppchi2/30 2.07677, apinvqui2_wh 0.482161
//   apf/3/20 2.11779, apf/4/12 3.89929, apf/10/50 3.33724, apf/2/1000 3.24317
//   apinvf/4/20 21.4605, apinvf/3/10 2.71632, prtrng/5/4 0.220146, prtrng/10/3 0.271741
//   prtrng/20/4 0.334817, prtrng/60/10 0.333889, prtrng/1000/3 0.352916, qtrng/10/3 0.154141
//   qtrng/20/5 0.213617, qtrng/60/10 0.129813, qtrng/5/4 0.0396995, qtrng/20/20 0.123036
#include "numerics/chi2_f.h"
#include "numerics/normal_t.h"
#include "numerics/studentized_range.h"

#include "numerics_compare.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

using namespace quorel;
using benchtools::timeAgainstR;

namespace {

// Arguments cycled through by the loops: a spread of values over the body and the tails.
constexpr std::array<long double, 8> kX = {-4.5L, -2.1L, -0.7L, 0.0L, 0.4L, 1.3L, 2.6L, 5.2L};
constexpr std::array<long double, 8> kP = {1e-6L, 0.001L, 0.025L, 0.3L, 0.5L, 0.9L, 0.975L, 0.9995L};
constexpr std::array<long double, 8> kF = {0.05L, 0.3L, 0.8L, 1.2L, 2.0L, 3.3L, 5.5L, 9.0L};

template <class A>
long double at(const A& a, std::size_t i) { return a[i % a.size()]; }

void BM_apnormal(benchmark::State& s)
{
    timeAgainstR(s, [](std::size_t i) { return apnormal(at(kX, i)); }, "pnorm");
}
BENCHMARK(BM_apnormal);

void BM_ppnd16(benchmark::State& s)
{
    timeAgainstR(s, [](std::size_t i) { return ppnd16(at(kP, i)); }, "qnorm");
}
BENCHMARK(BM_ppnd16);

void BM_apte(benchmark::State& s)
{
    const auto df = static_cast<int32_t>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { return apte(at(kX, i), df); }, "pt df=" + std::to_string(df));
}
BENCHMARK(BM_apte)->Arg(3)->Arg(10)->Arg(120);

void BM_apinvte(benchmark::State& s)
{
    const auto df = static_cast<int32_t>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { return apinvte(at(kP, i), df); }, "qt df=" + std::to_string(df));
}
BENCHMARK(BM_apinvte)->Arg(3)->Arg(10)->Arg(120);

void BM_apqui2(benchmark::State& s)
{
    const auto df = static_cast<long double>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { return apqui2(df, df * at(kF, i)); }, "pchisq df=" + std::to_string(static_cast<int>(df)));
}
BENCHMARK(BM_apqui2)->Arg(4)->Arg(30);

void BM_ppchi2(benchmark::State& s)
{
    const auto df = static_cast<int32_t>(s.range(0));
    timeAgainstR(s, [=](std::size_t i) { return ppchi2(at(kP, i), df); }, "qchisq df=" + std::to_string(df));
}
BENCHMARK(BM_ppchi2)->Arg(4)->Arg(30);

void BM_apinvqui2_wh(benchmark::State& s)
{
    timeAgainstR(s, [](std::size_t i) { return apinvqui2_wh(999, at(kP, i)); }, "qchisq df=999");
}
BENCHMARK(BM_apinvqui2_wh);

void BM_apf(benchmark::State& s)
{
    const auto a = static_cast<int32_t>(s.range(0)), b = static_cast<int32_t>(s.range(1));
    timeAgainstR(s, [=](std::size_t i) { return apf(at(kF, i), a, b); }, "pf " + std::to_string(a) + "," + std::to_string(b));
}
BENCHMARK(BM_apf)->Args({3, 20})->Args({4, 12})->Args({10, 50})->Args({2, 1000});

void BM_apinvf(benchmark::State& s)
{
    const auto a = static_cast<int32_t>(s.range(0)), b = static_cast<int32_t>(s.range(1));
    timeAgainstR(s, [=](std::size_t i) { return apinvf(at(kP, i), a, b); }, "qf " + std::to_string(a) + "," + std::to_string(b));
}
BENCHMARK(BM_apinvf)->Args({4, 20})->Args({3, 10});

// The studentized range at the arguments the Tukey and Student-Newman-Keuls tests use.
void BM_prtrng(benchmark::State& s)
{
    const auto v = static_cast<long double>(s.range(0)), r = static_cast<long double>(s.range(1));
    constexpr std::array<long double, 4> q = {2.5L, 3.5L, 4.5L, 6.0L};
    timeAgainstR(s, [=](std::size_t i) { int32_t f = 0; return prtrng(f, at(q, i), v, r); }, "ptukey v=" + std::to_string(static_cast<int>(v)) + " r=" + std::to_string(static_cast<int>(r)));
}
BENCHMARK(BM_prtrng)->Args({5, 4})->Args({10, 3})->Args({20, 4})->Args({60, 10})->Args({1000, 3})->Unit(benchmark::kMicrosecond);

void BM_qtrng(benchmark::State& s)
{
    const auto v = static_cast<long double>(s.range(0)), r = static_cast<long double>(s.range(1));
    constexpr std::array<long double, 2> p = {0.95L, 0.99L};
    timeAgainstR(s, [=](std::size_t i) { int32_t f = 0; return qtrng(f, at(p, i), v, r); }, "qtukey v=" + std::to_string(static_cast<int>(v)) + " r=" + std::to_string(static_cast<int>(r)));
}
BENCHMARK(BM_qtrng)->Args({10, 3})->Args({20, 5})->Args({60, 10})->Args({5, 4})->Args({20, 20})->Unit(benchmark::kMicrosecond);

} // namespace
