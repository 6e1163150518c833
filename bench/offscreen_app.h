#pragma once
// The application object of the benchmarks that use windows, on the offscreen platform.
#include "windows/common/qt_busy_cursor.h"
#include "windows/common/qt_prompts.h"

#include <QApplication>

namespace quorel::bench {

inline QApplication& offscreenApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* app = new QApplication(argc, argv);
        installQtPrompts();
        installQtBusyCursor();
        return app;
    }();
    return *a;
}

} // namespace quorel::bench
