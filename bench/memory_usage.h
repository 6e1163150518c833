#pragma once
// Resident memory of the benchmark process, from /proc/self (Linux): the current size, the peak
// since the last reset, and the reset itself. Sizes in MiB; -1 when /proc does not tell.
#include <fstream>
#include <string>

namespace quorel::bench {

inline double procStatusMiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;   // kB
    return -1;
}

inline double residentMiB() { return procStatusMiB("VmRSS"); }
inline double peakResidentMiB() { return procStatusMiB("VmHWM"); }
// Makes the peak the current resident size; false when the kernel does not allow it.
inline bool resetPeakResident() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

} // namespace quorel::bench
