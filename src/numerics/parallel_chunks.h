#pragma once
// Work spread over the machine's cores: chunks that do not depend on each other, whose results
// are combined afterwards in a fixed order, so the outcome is the same on any number of cores.
#include "numerics/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <sched.h>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace quorel {

namespace detail {

// The processors a cgroup's quota of processor time amounts to (0: no quota): "max" or a quota
// and a period in microseconds, as cgroup v2's cpu.max holds them, or v1's quota alone (-1 for
// none) beside its period.
inline double quotaCores(const char* quotaFile, const char* periodFile) {
    std::ifstream q(quotaFile);
    std::string quota;
    double period = 0;
    if (!(q >> quota) || quota == "max" || quota == "-1") return 0;
    if (!(q >> period)) {
        std::ifstream p(periodFile);
        if (!(p >> period)) return 0;
    }
    const double us = std::atof(quota.c_str());
    return us > 0 && period > 0 ? us / period : 0;
}

} // namespace detail

// The processors this process may run on: those its affinity allows, no more than a cgroup quota
// of processor time amounts to (rounded up), at least 1. Worked out once.
inline unsigned availableCores() {
    static const unsigned cores = [] {
        unsigned n = std::max(1u, std::thread::hardware_concurrency());
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) n = std::max(1, CPU_COUNT(&set));
        for (const auto& [quota, period] : {std::pair{"/sys/fs/cgroup/cpu.max", ""},
                                            std::pair{"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "/sys/fs/cgroup/cpu/cpu.cfs_period_us"}})
            if (const double q = detail::quotaCores(quota, period); q > 0) n = std::min(n, std::max(1u, static_cast<unsigned>(std::ceil(q))));
        return n;
    }();
    return cores;
}

// Calls chunk(i) once for every i in [0, count), on up to as many threads as the process has
// cores available: the calling thread and threads of the pool (worker_pool.h). A chunk that throws starts no further chunk; once the
// chunks under way have ended, the first exception is thrown here.
template <class Chunk>
void forEachChunk(std::size_t count, Chunk chunk) {
    const std::size_t threads =
        std::min<std::size_t>(count, availableCores());
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) chunk(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex guard;
    std::exception_ptr failure;
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                chunk(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(guard);
                if (!failure) failure = std::current_exception();
                next = count;
                return;
            }
        }
    };
    {
        // The pool's threads help; those that come when every chunk is taken find nothing to do.
        PoolWork helpers([&](unsigned) { worker(); }, static_cast<unsigned>(threads - 1));
        worker();
        helpers.join();
    }
    if (failure) std::rethrow_exception(failure);
}

// Runs a and b, b on another thread when worth it. A failure of either is thrown here once both
// have ended (a's when both fail).
template <class A, class B>
void bothAtOnce(bool parallel, A a, B b) {
    if (!parallel) {
        a();
        b();
        return;
    }
    std::exception_ptr failure;
    {
        std::jthread other([&] {
            try {
                b();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        a();
    }
    if (failure) std::rethrow_exception(failure);
}

} // namespace quorel
