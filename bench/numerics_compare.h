#pragma once
// Timing of a present numerical routine against its old version (numerics_old_routines.h): the
// benchmark loop measures the present routine; the old one is timed beforehand on the same
// arguments, and the counters show both costs per call and how many times faster the present
// routine is ("old/new" above 1: faster now); given R's label of the same work, R's cost beside
// (numerics_r_reference.h).
#include <benchmark/benchmark.h>

#include "numerics_r_reference.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace quorel::benchtools {

// fresh(i) and old(i) evaluate the routine on the i-th argument set (the caller cycles them).
// The old routine runs for about budgetMs milliseconds, and at least once.
template <class Fresh, class Old>
void compareWithOld(benchmark::State& state, Fresh fresh, Old old, double budgetMs = 50, const std::string& rLabel = {})
{
    using clock = std::chrono::steady_clock;
    const auto o0 = clock::now();
    std::size_t oldCalls = 0;
    double oldMs = 0;
    do {
        benchmark::DoNotOptimize(old(oldCalls));
        ++oldCalls;
        oldMs = std::chrono::duration<double, std::milli>(clock::now() - o0).count();
    } while (oldMs < budgetMs);
    const double oldNs = oldMs * 1e6 / static_cast<double>(oldCalls);

    std::size_t i = 0;
    const auto n0 = clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(fresh(i++));
    const double newNs = std::chrono::duration<double, std::nano>(clock::now() - n0).count() /
                         static_cast<double>(state.iterations());
    state.counters["new_ns"] = newNs;
    state.counters["old_ns"] = oldNs;
    state.counters["old/new"] = oldNs / newNs;
    if (!rLabel.empty()) compareWithR(state, rLabel, newNs);
}

} // namespace quorel::benchtools
