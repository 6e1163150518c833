/*
 * Connects the command guard's busy cursor to Qt's override-cursor stack. Show pushes a wait
 * cursor, restore pops one, and clearAll pops until none remains. Each hook does nothing while no
 * application exists.
 */
#include "windows/common/qt_busy_cursor.h"

#include "services/command_guard.h"

#include <QApplication>
#include <QCursor>

namespace quorel {

void installQtBusyCursor() {
    BusyCursorHooks hooks;
    hooks.show = [] {
        if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
    };
    hooks.restore = [] {
        if (qApp) QApplication::restoreOverrideCursor();
    };
    hooks.clearAll = [] {
        while (qApp && QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    };
    setBusyCursorHooks(std::move(hooks));
}

} // namespace quorel
