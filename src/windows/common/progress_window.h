#pragma once
// The program's progress: a modal window with a bar and a Cancelar button, shown only when a
// piece of work has run for more than a moment. While it is up the event loop keeps running, so
// the program repaints and the button answers.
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
    // Milliseconds between two looks at the event loop.
    static constexpr int kPollMs = 100;

private:
    std::unique_ptr<QProgressDialog> dialog_;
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
