#pragma once
// The resamples of a bootstrap run shared among threads. Resamples are drawn in fixed blocks
// (kReamostrasPorBloco); block i draws from its own generator, seeded with the (i+1)-th number the
// process generator gives when the run starts, so a seed gives the same resamples whatever the
// number of threads and whichever thread draws a block. The calling thread only waits, reports
// the progress and looks for the user's Cancelar; the threads never touch anything but their own
// resample and the results they are given.
#include "anova/bootstrap_engine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quorel::anova::boot {

// The threads the resamples of a run share (Calc_Anava_Obs first): as many as its options ask
// for, or with 0 one per core available to the process and no more than the work is worth (each
// thread draws at least kValoresPorThread values), never more than its blocks of resamples.
int threadsUsadas(const BootState& s);
constexpr std::size_t kValoresPorThread = std::size_t{1} << 16;

// Runs trabalho(thread, b, r) for every resample b = 1..N_Boot of the run, thread in
// 0..threadsUsadas(s)-1 being the one that draws it and r that thread's resample, whose generator
// is the one of b's block. trabalho may write what belongs to b or to its thread, nothing shared
// else. Throws OperationCancelled when the user stops the run (every thread has then ended) and
// rethrows what a thread threw.
void reamostraEmParalelo(const BootState& s, const std::function<void(int thread, std::int32_t b, Reamostra_t& r)>& trabalho);

// What each thread writes on its own, on cache lines no other thread writes, so that the threads
// do not slow each other by writing beside each other.
template <typename T>
struct alignas(64) DoThread {
    T valor{};
};

} // namespace quorel::anova::boot
