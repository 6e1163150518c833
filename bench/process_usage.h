#pragma once
// What the benchmark process has used so far, over all its threads: processor seconds and the
// pages the system had to supply (page faults). Neither is blurred much by a loaded machine.
#include <ctime>
#include <sys/resource.h>

namespace quorel::bench {

inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

inline long pageFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

} // namespace quorel::bench
