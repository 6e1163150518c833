#pragma once
// Progress that records what a road reported and stops it at a chosen step. Install with
// ScopedProgress.
#include "numerics/progress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorel::test {

class ScriptedProgress : public Progress {
public:
    // The call to step (1-based, counted over the whole run) that answers "stop"; 0: never.
    int stopAtCall = 0;
    std::vector<std::string> labels;
    std::vector<std::int64_t> totals;
    std::vector<std::int64_t> steps;   // the counts reported, in order
    int calls = 0;
    int ends = 0;

    void begin(const std::string& label, std::int64_t total) override {
        labels.push_back(label);
        totals.push_back(total);
    }
    bool step(std::int64_t done) override {
        steps.push_back(done);
        return !(++calls == stopAtCall);
    }
    void end() override { ++ends; }
};

class ScopedProgress {
public:
    explicit ScopedProgress(Progress& p) { setProgress(&p); }
    ~ScopedProgress() { setProgress(nullptr); }
    ScopedProgress(const ScopedProgress&) = delete;
    ScopedProgress& operator=(const ScopedProgress&) = delete;
};

} // namespace quorel::test
