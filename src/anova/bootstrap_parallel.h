#pragma once
// The resamples of a bootstrap run shared among threads. Resamples are drawn in fixed blocks
// (kReamostrasPorBloco); block i draws from its own generator, seeded with the (i+1)-th number the
// process generator gives when the run starts, so a seed gives the same resamples whatever the
// number of threads and whichever thread draws a block. The calling thread only waits, reports
// the progress and looks for the user's Cancelar; the threads never touch anything but their own
// resample and the results they are given.
#include "anova/bootstrap_engine.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorel::anova::boot {

// The threads a run of B resamples uses when threads are asked for (0: one per core).
int threadsUsadas(std::int32_t B, int threads);

// Runs trabalho(thread, b, r) for every resample b = 1..B, thread in 0..threadsUsadas(B,
// threads)-1 being the one that draws it and r that thread's resample, whose generator is the
// one of b's block. trabalho may write what belongs to b or to its thread, nothing shared else.
// Throws OperationCancelled when the user stops the run (every thread has then ended) and
// rethrows what a thread threw.
void reamostraEmParalelo(std::int32_t B, int threads,
                         const std::function<void(int thread, std::int32_t b, Reamostra_t& r)>& trabalho);

} // namespace quorel::anova::boot
