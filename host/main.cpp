#include "main_window.h"
#include "native_plugins.h"

#include "core/state/task_runner.h"
#include "main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MerovaneCRM"));
    QApplication::setOrganizationName(QStringLiteral("Merovane"));
    QApplication::setApplicationVersion(QStringLiteral(MEROVANE_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    MainWindow window;
    registerNativePlugins();
    window.show();
    launchTask(merovane::startUp(&window), "Start-up");
    return application.exec();
}
