#pragma once
// The application object of the benchmarks that use windows, on the offscreen platform.
#include <QApplication>

namespace quorel::bench {

inline QApplication& offscreenApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

} // namespace quorel::bench
