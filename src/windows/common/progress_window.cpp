#include "windows/common/progress_window.h"

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QThread>
#include <QWindow>
#include <algorithm>

namespace quorel {

// Drops the user's input (and the window system's requests to close a window) to every window
// but the modal one on top, while the work runs: the events keep flowing, no command starts.
class QtProgress::InputGuard : public QObject {
public:
    InputGuard() { qApp->installEventFilter(this); }
    ~InputGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            break;   // made from the user's keys, whoever sends them
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close:
            if (!e->spontaneous()) return false;   // the program's own
            break;
        default:
            return false;
        }
        if (inModalWindow(receiver)) return false;
        // A close refused; input taken (an override taken keeps the key from every shortcut, and
        // the key itself is dropped next).
        if (e->type() == QEvent::Close) e->ignore();
        else e->accept();
        return true;
    }

private:
    static bool inModalWindow(QObject* receiver) {
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return false;
        if (const auto* w = qobject_cast<const QWidget*>(receiver)) return w->window() == modal;
        if (const auto* window = qobject_cast<const QWindow*>(receiver)) return window == modal->windowHandle();
        return false;
    }
};

QtProgress::QtProgress() = default;
QtProgress::~QtProgress() = default;

void QtProgress::begin(const std::string& label, std::int64_t total) {
    label_ = QString::fromStdString(label);
    total_ = total > 0 ? total : 0;
    done_ = 0;
    cancelled_ = false;
    started_.start();
    lastPoll_ = -kPollMs;   // the first step lets the events through
    // Only the thread of a widget application has windows to keep alive.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && QThread::currentThread() == qApp->thread())
        guard_ = std::make_unique<InputGuard>();
}

bool QtProgress::step(std::int64_t done) {
    if (cancelled_) return false;
    if (done >= 0) done_ = done;
    const qint64 now = started_.elapsed();
    if (now - lastPoll_ < kPollMs) return true;
    lastPoll_ = now;
    if (!guard_ || QThread::currentThread() != qApp->thread()) return true;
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
    if (dialog_ && total_ > 0)
        dialog_->setValue(static_cast<int>(std::min<std::int64_t>(1000, done_ * 1000 / total_)));
    QApplication::processEvents();
    if (dialog_ && dialog_->wasCanceled()) cancelled_ = true;
    return !cancelled_;
}

void QtProgress::end() {
    dialog_.reset();
    guard_.reset();
    total_ = 0;
}

void installQtProgress() {
    static QtProgress instance;
    setProgress(&instance);
}

} // namespace quorel
