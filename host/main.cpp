#include "main_window.h"
#include "native_plugins.h"
#include "single_instance.h"
#include "termination_signals.h"

#include "core/platform/plugin_registrant.h"
#include "core/state/task_runner.h"
#include "core/theme/system_appearance.h"
#include "main.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MerovaneCRM"));
    QApplication::setOrganizationName(QStringLiteral("Merovane"));
    QApplication::setOrganizationDomain(QStringLiteral("merovane.com"));
    QApplication::setApplicationVersion(QStringLiteral(MEROVANE_VERSION));
    // Ties the window to the installed desktop entry (its icon, its name in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral(MEROVANE_APP_ID));
    // MainWindow::closeEvent quits; no other window may keep the program alive.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::runtimeFolder());
    switch (instance.claim()) {
    case SingleInstance::Claim::first:
        break;
    case SingleInstance::Claim::alreadyRunning:
        if (instance.activateRunning(std::chrono::seconds(5)))
            return 0;
        std::fputs("MerovaneCRM is already running for this user, but it does not answer.\n", stderr);
        return 1;
    case SingleInstance::Claim::unavailable:
        std::fputs("MerovaneCRM: no runtime folder for the single-instance lock; starting unguarded.\n", stderr);
        break;
    }

    int exitCode = 0;
    {
        MainWindow window;
        QObject::connect(&instance, &SingleInstance::activationRequested, &window, &MainWindow::bringToFront);
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &window, &QWidget::close);

        registerNativePlugins();
        plugins::installSharedPlugins();

        // The first frame already has the right brightness: wait for the desktop's answer (bounded by
        // its D-Bus time-out) before showing.
        const auto show = [&window] { window.showRestored(); };
        if (SystemAppearance::instance().isSettled())
            show();
        else
            QObject::connect(&SystemAppearance::instance(), &SystemAppearance::settled, &window, show,
                             Qt::SingleShotConnection);
        // The start-up's work (the secure store, the catalogue, the first screen) waits for the
        // first frame, so the window appears as fast as a bare one.
        QObject::connect(&window, &MainWindow::firstFrameShown, &window,
                         [&window] { launchTask(merovane::startUp(&window), "Start-up"); }, Qt::SingleShotConnection);
        exitCode = application.exec();
    }
    // Destroying the window dismissed what was open in it (a sheet, a dialog); the tasks that wait
    // on those resume from posted events, which the stopped loop no longer delivers. Deliver them,
    // so every such task runs to its end before the application goes.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return exitCode;
}
