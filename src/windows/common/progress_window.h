#pragma once
// The program's progress: a modal window with a bar and a Cancelar button, shown only when a
// piece of work has run for more than a moment. The event loop turns from the first step on, a
// few times a second, so the program repaints and answers its window system however long the
// work; while the work runs no command can start: the user's input to any window but a modal one
// shown since (the progress window itself, a question the work asks) is dropped, as a modal
// window drops it.
#include "numerics/progress.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;

namespace quorel {

class QtProgress : public Progress {
public:
    QtProgress();
    ~QtProgress() override;
    void begin(const std::string& label, std::int64_t total) override;
    bool step(std::int64_t done) override;
    void end() override;

    // Milliseconds of work before the window appears.
    static constexpr int kShowAfterMs = 1000;
    // Milliseconds between two turns of the event loop.
    static constexpr int kPollMs = 50;

private:
    class InputGuard;
    std::unique_ptr<QProgressDialog> dialog_;
    std::unique_ptr<InputGuard> guard_;
    QElapsedTimer started_;
    qint64 lastPoll_ = 0;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    QString label_;
    bool cancelled_ = false;
};

// Installs the program's progress window as the process-wide progress (done at start-up).
void installQtProgress();

} // namespace quorel
