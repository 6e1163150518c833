#pragma once
// Progress of long work and the user's wish to stop it. Engines report through Progress; the
// program installs a window with a Cancelar button, tests install their own or none (the
// default never cancels and shows nothing).
#include <chrono>
#include <cstdint>
#include <exception>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace quorel {

// Thrown by ProgressScope::step when the user asked to stop. The command guard ends the
// command quietly; a road that must put something back catches it first.
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("Operação cancelada.") {}
};

class Progress {
public:
    virtual ~Progress() = default;
    // A piece of work of total steps begins (total 0: unknown); label is UTF-8.
    virtual void begin(const std::string& label, std::int64_t total) = 0;
    // done steps of the piece are finished (done < 0: no new count, only the question whether
    // to go on); false once the user asked to stop. Called often: implementations keep it
    // cheap and draw at most a few times a second.
    virtual bool step(std::int64_t done) = 0;
    // The piece ended (finished, failed or cancelled).
    virtual void end() = 0;
};

// The process-wide progress: a silent one that never cancels unless one was installed.
Progress& progress();
// Installs p (not owned); nullptr restores the silent one.
void setProgress(Progress* p);

// One piece of long work. Scopes nest: only the outermost shows, inner ones still see a stop.
class ProgressScope {
public:
    ProgressScope(const std::string& label, std::int64_t total);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    // Reports done steps; throws OperationCancelled when the user asked to stop.
    void step(std::int64_t done);

private:
    bool outer_;
};

// Runs work on another thread while this one keeps reporting done steps to scope (done < 0:
// only asking whether to go on), once at the start and then every few milliseconds, so that the
// progress window repaints and its Cancelar answers however long one piece of work takes (a sort
// of millions of values, memory made ready for millions of rows, cannot report its own progress).
// When the user stops, the work in hand still ends before OperationCancelled is thrown; a failure
// of the work is thrown here. The work must not touch the user interface.
template <class Work>
void besideProgress(ProgressScope& scope, std::int64_t done, Work&& work) {
    scope.step(done);
    std::packaged_task<void()> task(std::forward<Work>(work));
    std::future<void> finished = task.get_future();
    std::thread worker(std::move(task));
    std::exception_ptr stopped;
    while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (stopped) continue;
        try {
            scope.step(done);
        } catch (...) {
            stopped = std::current_exception();
        }
    }
    worker.join();
    finished.get();   // the work's own failure
    if (stopped) std::rethrow_exception(stopped);
}

// The same in a scope of its own: inside a road's scope it only looks for a stop.
template <class Work>
void besideProgress(const std::string& label, Work&& work) {
    ProgressScope scope(label, 0);
    besideProgress(scope, -1, std::forward<Work>(work));
}

} // namespace quorel
