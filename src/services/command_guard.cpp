#include "services/command_guard.h"

#include "numerics/progress.h"
#include "services/prompts.h"

#include <QString>
#include <vector>

namespace quorel {

namespace {
std::vector<std::function<void()>>& restores() {
    static std::vector<std::function<void()>> r;
    return r;
}
int g_busyDepth = 0;
BusyCursorHooks& cursorHooks() {
    static BusyCursorHooks h;
    return h;
}
} // namespace

void setBusyCursorHooks(BusyCursorHooks hooks) { cursorHooks() = std::move(hooks); }

void addCommandRestore(const std::function<void()>& restore) { restores().push_back(restore); }

BusyCursor::BusyCursor() { reinstate(); }

void BusyCursor::reinstate() {
    if (cursorHooks().show) cursorHooks().show();
    ++g_busyDepth;
}

BusyCursor::~BusyCursor() {
    if (g_busyDepth > 0) {
        --g_busyDepth;
        if (cursorHooks().restore) cursorHooks().restore();
    }
}

bool runCommand(const std::function<void()>& cmd) {
    // Busy cursors of an enclosing command (a button of a dialog a road opened) outlive this one.
    const int outerBusy = g_busyDepth;
    QString message;
    bool cancelled = false;
    try {
        cmd();
        return true;
    } catch (const OperationCancelled&) {
        // The user stopped the work: put things back and say nothing more.
        cancelled = true;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Erro desconhecido");
    }
    if (cursorHooks().clearAll) cursorHooks().clearAll();
    g_busyDepth = 0;
    for (int i = 0; i < outerBusy; ++i) BusyCursor::reinstate();
    for (const auto& r : restores()) {
        try { r(); } catch (...) {}
    }
    if (!cancelled) prompts().showMessage(message);
    return false;
}

} // namespace quorel
