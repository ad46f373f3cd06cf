/*
 * Fills the harness's store from the options, then builds the window over the harness's container
 * and shows it. The order matters: the entries, and whatever `prepare` changes, are in place
 * before CrmApp is constructed.
 */
#include "support/app_window.h"

#include "core/storage/token_storage.h"

#include <QApplication>
#include <QtTest>

AppWindow::AppWindow() : AppWindow(Options()) {}

AppWindow::AppWindow(Options options) : harness(options.timeout)
{
    if (!options.language.isEmpty())
        harness.store().values.insert(QString::fromLatin1(storage_keys::localeCode), options.language);
    if (!options.theme.isEmpty())
        harness.store().values.insert(QString::fromLatin1(storage_keys::themeMode), options.theme);
    if (options.signedInAs)
        harness.storeSession(*options.signedInAs);
    if (options.localPicture)
        harness.store().values.insert(QString::fromLatin1(storage_keys::avatarImage),
                                      QString::fromLatin1(options.localPicture->toBase64()));
    // Runs after the entries above, so it can overwrite them.
    if (options.prepare)
        options.prepare(harness);
    app = std::make_unique<CrmApp>(harness.container());
    app->resize(options.size);
    app->show();
    QApplication::setActiveWindow(app.get());
    // A window that stays inactive only gives a warning, and the test goes on.
    if (!QTest::qWaitForWindowActive(app.get()))
        qWarning("The test window did not become active");
}

AppWindow::~AppWindow() = default;
