#include "app/menu_roads.h"
#include "windows/common/about_box.h"
#include "windows/common/main_window.h"
#include "windows/common/progress_window.h"
#include "windows/common/qt_busy_cursor.h"
#include "windows/common/qt_prompts.h"
#include "windows/common/report_window.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorel"));
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    // The dialogs and the busy cursor behind the services every engine uses.
    quorel::installQtPrompts();
    quorel::installQtBusyCursor();

    // The forms with work to do at creation, the main window first; every other form is
    // created when first used.
    quorel::TQuorel1& mainWindow = quorel::Quorel1();
    quorel::AboutQuorel1();
    quorel::FormNotaRich();

    quorel::installQtProgress();
    quorel::connectMenuRoads();
    mainWindow.show();
    QApplication::exec();
    return 0;
}
