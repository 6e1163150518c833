#include "services/random.h"

#include <ctime>

namespace quorel {

void Random::seedFromClock() { seed(static_cast<std::uint32_t>(std::time(nullptr))); }

std::uint64_t Random::below64(std::uint64_t n) {
    std::uint64_t hi = next32();
    std::uint64_t lo = next32();
    unsigned __int128 r = static_cast<unsigned __int128>((hi << 32) | lo) * n;
    return static_cast<std::uint64_t>(r >> 64);
}

Random& globalRandom() {
    static Random r;
    return r;
}

} // namespace quorel
