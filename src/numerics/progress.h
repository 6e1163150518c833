#pragma once
// Progress of long work and the user's wish to stop it. Engines report through Progress; the
// program installs a window with a Cancelar button, tests install their own or none (the
// default never cancels and shows nothing).
#include <cstdint>
#include <stdexcept>
#include <string>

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

} // namespace quorel
