#pragma once
// Work spread over the machine's cores: chunks that do not depend on each other, whose results
// are combined afterwards in a fixed order, so the outcome is the same on any number of cores.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quorel {

// Calls chunk(i) once for every i in [0, count), on up to as many threads as the machine has
// cores (the calling thread among them). A chunk that throws starts no further chunk; once the
// chunks under way have ended, the first exception is thrown here.
template <class Chunk>
void forEachChunk(std::size_t count, Chunk chunk) {
    const std::size_t threads =
        std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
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
        std::vector<std::jthread> helpers;
        helpers.reserve(threads - 1);
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(worker);
        worker();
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
