// gtest main for every test program: one QApplication (offscreen) for the whole run, with the
// program's dialogs and busy cursor installed as at start-up (tests put their scripted prompts
// over them).
#include "windows/common/qt_busy_cursor.h"
#include "windows/common/qt_prompts.h"

#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    quorel::installQtPrompts();
    quorel::installQtBusyCursor();
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
