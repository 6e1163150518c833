/*
 * Starts the Qt application and installs Qt's own Brazilian Portuguese translations when they
 * load. It then connects the menu roads, shows a main window and runs the event loop.
 */
#include "menu_roads.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorel"));
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    quorel::connectMenuRoads();
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Quorel"));
    w.show();
    return QApplication::exec();
}
