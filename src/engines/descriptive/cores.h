#pragma once
// Whether a computation on a sample spreads its work over the machine's cores or keeps to the
// calling thread (as when many samples are worked on at once, one to a core).
#include "numerics/parallel_chunks.h"

#include <cstddef>

namespace quorel::desc {

enum class Cores { All, One };

template <class Chunk>
void forEachChunkOn(Cores cores, std::size_t count, Chunk chunk) {
    if (cores == Cores::All) {
        forEachChunk(count, chunk);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) chunk(i);
}

} // namespace quorel::desc
