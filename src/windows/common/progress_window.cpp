#include "windows/common/progress_window.h"

#include <QApplication>
#include <QProgressDialog>
#include <algorithm>

namespace quorel {

QtProgress::QtProgress() = default;
QtProgress::~QtProgress() = default;

void QtProgress::begin(const std::string& label, std::int64_t total) {
    label_ = QString::fromStdString(label);
    total_ = total > 0 ? total : 0;
    done_ = 0;
    cancelled_ = false;
    lastPoll_ = 0;
    started_.start();
}

bool QtProgress::step(std::int64_t done) {
    if (cancelled_) return false;
    if (done >= 0) done_ = done;
    const qint64 now = started_.elapsed();
    if (now - lastPoll_ < kPollMs) return true;
    lastPoll_ = now;
    if (!qApp) return true;
    if (!dialog_ && now >= kShowAfterMs) {
        dialog_ = std::make_unique<QProgressDialog>(label_, QStringLiteral("Cancelar"), 0, 1000);
        dialog_->setWindowTitle(QStringLiteral("Quorel"));
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        if (total_ == 0) dialog_->setRange(0, 0);
        dialog_->show();
    }
    if (dialog_) {
        if (total_ > 0)
            dialog_->setValue(static_cast<int>(std::min<std::int64_t>(1000, done_ * 1000 / total_)));
        QApplication::processEvents();
        if (dialog_->wasCanceled()) cancelled_ = true;
    }
    return !cancelled_;
}

void QtProgress::end() {
    dialog_.reset();
    total_ = 0;
}

void installQtProgress() {
    static QtProgress instance;
    setProgress(&instance);
}

} // namespace quorel
