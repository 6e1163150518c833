#include "numerics/parallel_chunks.h"
#include "numerics/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorel {
namespace {

TEST(ForEachChunk, EveryChunkOnce) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
        std::vector<std::atomic<int>> calls(count);
        forEachChunk(count, [&](std::size_t i) { ++calls[i]; });
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
    }
}

// A chunk that fails, on whatever thread, reaches the caller instead of ending the program, and
// the chunks not yet started are left alone.
TEST(ForEachChunk, AFailureReachesTheCallerAndStopsTheRest) {
    constexpr std::size_t kCount = 2000;
    std::atomic<std::size_t> ran{0};
    EXPECT_THROW(forEachChunk(kCount,
                              [&](std::size_t i) {
                                  ++ran;
                                  if (i == 3) throw std::runtime_error("falhou");
                                  std::this_thread::sleep_for(std::chrono::microseconds(200));
                              }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), kCount);
}

// The pool's threads serve call after call, and chunks that spread work over the cores
// themselves (a pass within a pass) end too, every chunk once.
TEST(ForEachChunk, CallAfterCallAndCallsWithinChunks) {
    for (int round = 0; round < 200; ++round) {
        std::vector<std::atomic<int>> inner(8 * 50);
        forEachChunk(8, [&](std::size_t i) { forEachChunk(50, [&](std::size_t j) { ++inner[i * 50 + j]; }); });
        ASSERT_TRUE(std::all_of(inner.begin(), inner.end(), [](const std::atomic<int>& c) { return c.load() == 1; })) << round;
    }
    // After a failure the pool goes on serving.
    EXPECT_THROW(forEachChunk(64, [](std::size_t i) { if (i == 5) throw std::runtime_error("falhou"); }), std::runtime_error);
    std::atomic<int> calls{0};
    forEachChunk(64, [&](std::size_t) { ++calls; });
    EXPECT_EQ(calls.load(), 64);
}

TEST(AvailableCores, AtLeastOneAndNoMoreThanTheMachineHas) {
    EXPECT_GE(availableCores(), 1u);
    EXPECT_LE(availableCores(), std::max(1u, std::thread::hardware_concurrency()));
}

// Work offered to the pool is taken by as many threads as asked, each with its own number, and
// the owner can wait for them a moment at a time; what no thread took yet is withdrawn by join.
TEST(PoolWork, EveryHelperOnceAndTheOwnerWaitsForThem) {
    std::mutex m;
    std::vector<unsigned> seen;
    std::atomic<bool> open{false};
    {
        PoolWork work(
            [&](unsigned i) {
                while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const std::lock_guard<std::mutex> lock(m);
                seen.push_back(i);
            },
            5);
        EXPECT_FALSE(work.waitFor(std::chrono::milliseconds(20)));   // held back
        open = true;
        while (!work.waitFor(std::chrono::milliseconds(50))) {
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<unsigned>{0, 1, 2, 3, 4}));
    }
    std::atomic<int> ran{0};
    {
        PoolWork work([&](unsigned) { ++ran; }, 3);
        work.join();
        const int now = ran.load();
        EXPECT_LE(now, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ran.load(), now);   // nothing runs after join
    }
}

TEST(BothAtOnce, EitherFailureReachesTheCaller) {
    for (const bool parallel : {false, true}) {
        bool aRan = false;
        EXPECT_THROW(bothAtOnce(parallel, [&] { aRan = true; }, [] { throw std::runtime_error("b"); }),
                     std::runtime_error);
        EXPECT_TRUE(aRan);
        EXPECT_THROW(bothAtOnce(parallel, [] { throw std::logic_error("a"); }, [] {}), std::logic_error);
        int both = 0;
        std::atomic<int> other{0};
        bothAtOnce(parallel, [&] { ++both; }, [&] { ++other; });
        EXPECT_EQ(both + other.load(), 2);
    }
}

} // namespace
} // namespace quorel
