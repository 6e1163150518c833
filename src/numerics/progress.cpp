/*
 * Tracks the installed progress sink, falling back to a silent one, and how deeply ProgressScope
 * objects nest. Only the outermost scope begins and ends a piece on the sink, while every scope's
 * step checks for a stop.
 */
#include "numerics/progress.h"

namespace quorel {

namespace {
class SilentProgress : public Progress {
public:
    void begin(const std::string&, std::int64_t) override {}
    bool step(std::int64_t) override { return true; }
    void end() override {}
};

SilentProgress g_silent;
Progress* g_progress = nullptr;
int g_depth = 0;
// Once set by any scope, every later step at any depth throws; only a new outermost scope clears
// it.
bool g_stopped = false;
} // namespace

Progress& progress() { return g_progress ? *g_progress : g_silent; }
void setProgress(Progress* p) { g_progress = p; }

ProgressScope::ProgressScope(const std::string& label, std::int64_t total) : outer_(g_depth == 0) {
    ++g_depth;
    if (outer_) {
        g_stopped = false;
        progress().begin(label, total);
    }
}

ProgressScope::~ProgressScope() {
    --g_depth;
    if (outer_) progress().end();
}

void ProgressScope::step(std::int64_t done) {
    if (g_stopped) throw OperationCancelled();
    // Inner scopes count in their own units: they only look for a stop.
    if (!progress().step(outer_ ? done : -1)) {
        g_stopped = true;
        throw OperationCancelled();
    }
}

} // namespace quorel
