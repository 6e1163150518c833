#pragma once
// The one process-wide uniform generator (MT19937).
#include <cstdint>
#include <random>

namespace quorel {

class Random {
public:
    void seed(std::uint32_t s) { gen_.seed(s); }
    // Seeds from the current time in whole seconds.
    void seedFromClock();
    std::uint32_t next32() { return static_cast<std::uint32_t>(gen_()); }
    // A whole number in [0, n): (u32 * n) >> 32 from one 32-bit output.
    std::uint32_t below(std::uint32_t n) {
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(next32()) * n) >> 32);
    }
    // A whole number in [0, n) for 64-bit ranges, from two outputs (high word first).
    std::uint64_t below64(std::uint64_t n);
    // A real in [0, 1): u32 / 2^32.
    long double uniform() { return static_cast<long double>(next32()) / 4294967296.0L; }

private:
    std::mt19937 gen_{5489u};
};

// The process-wide generator.
Random& globalRandom();

} // namespace quorel
