#include "numerics/parallel_chunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
