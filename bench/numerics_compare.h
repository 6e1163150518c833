#pragma once
// Timing of a numerical routine beside R: the benchmark loop measures the routine, and the
// counters show its cost per call (new_ns) and, given R's label of the same work, R's cost beside
// it (numerics_r_reference.h). The ratios to the routines they replaced are kept in the comments
// of numerics_dist_bench.cpp and numerics_library.cpp.
#include <benchmark/benchmark.h>

#include "numerics_r_reference.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace quorel::benchtools {

// fresh(i) evaluates the routine on the i-th argument set (the caller cycles them).
template <class Fresh>
void timeAgainstR(benchmark::State& state, Fresh fresh, const std::string& rLabel = {})
{
    using clock = std::chrono::steady_clock;
    std::size_t i = 0;
    const auto n0 = clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(fresh(i++));
    const double newNs = std::chrono::duration<double, std::nano>(clock::now() - n0).count() /
                         static_cast<double>(state.iterations());
    state.counters["new_ns"] = newNs;
    if (!rLabel.empty()) compareWithR(state, rLabel, newNs);
}

} // namespace quorel::benchtools
