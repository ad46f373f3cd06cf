// The profile as a person uses it: the whole window against the development server, with the real
// secure store. Runs only inside tests/storage/run_with_keyring.sh, which provides a throw-away
// Secret Service on a private session bus.
//
// Signs in to the demo account, opens the profile from home with the keyboard, sees the demo
// devices, signs one out, switches to the dark theme and to English, finds both in the store,
// and signs out to the login screen.

#include "keychain_store.h"

#include "core/device/device_info_service.h"
#include "core/network/network_info_service.h"
#include "core/localization/app_localizations.h"
#include "core/localization/localization_scope.h"
#include "core/network/api_client.h"
#include "core/platform/plugins.h"
#include "core/router/app_router.h"
#include "core/storage/token_storage.h"
#include "core/animation/animation.h"
#include "core/ui/dropdown.h"
#include "core/ui/message_bar_host.h"
#include "crm_app.h"
#include "routes.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/home/presentation/avatar_button.h"
#include "features/home/presentation/home_screen.h"
#include "features/profile/presentation/components/profile_section.h"
#include "features/profile/presentation/components/session_list.h"
#include "features/profile/presentation/components/sessions_section.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/devserver_process.h"
#include "support/screen_probes.h"

#include <QtTest>

namespace {

std::optional<QString> stored(const char *key)
{
    KeychainStore store;
    return awaitTask(store.read(QString::fromLatin1(key))).get();
}

QWidget *focused(QWidget *fallback)
{
    QWidget *w = QApplication::focusWidget();
    return w ? w : fallback;
}

} // namespace

class ProfileEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The wrapper sets a temporary HOME; refuse to run against anyone's real keyring.
        QVERIFY2(qEnvironmentVariable("HOME").contains(QLatin1String("merovane-keyring.")),
                 "run through tests/storage/run_with_keyring.sh under dbus-run-session");
        Animation::setEnabled(false);
        QCoro::waitFor(AppLocalizations::loadSupportedLanguages());
        QVERIFY2(_server.start(), qPrintable(_server.error()));
    }

    void cleanupTestCase()
    {
        plugins::reset();
        _server.stop();
    }

    void fromHomeToSignOut()
    {
        plugins::registerSecureStore(std::make_shared<KeychainStore>());
        ProviderContainer container;
        const DevicePayload device = ApiTestRegistry::samplePayload();
        container.overrideWithValue(deviceInfoProvider, std::make_shared<DevicePayload>(device));
        container.overrideWithValue(ipAddressProvider, std::make_shared<QString>(ApiTestRegistry::sampleIp()));
        container.overrideWithValue(apiClientProvider,
                                    createApiClient(container.readShared(tokenStorageProvider), device, _server.origin(),
                                                    std::chrono::seconds(15), std::chrono::seconds(15)));

        provideAppRouter(container);
        CrmApp app(container);
        app.resize(1000, 900);
        app.show();
        app.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QTRY_COMPARE(app.router().location(), QStringLiteral("/login"));
        QVERIFY_OK(awaitTask(container.read(authControllerProvider)
                                 .login(QStringLiteral("demo@merovane.test"), QStringLiteral("Demo1234!"))));
        QTRY_VERIFY(qobject_cast<HomeScreen *>(app.currentPage()));
        QVERIFY(stored("access_token").has_value());
        auto *home = qobject_cast<HomeScreen *>(app.currentPage());

        // Home: Tab to the avatar, Enter opens the profile.
        for (int i = 0; i < 10 && QApplication::focusWidget() != home->avatarButton(); ++i)
            QTest::keyClick(focused(&app), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(home->avatarButton()));
        QTest::keyClick(home->avatarButton(), Qt::Key_Return);
        QTRY_COMPARE(app.router().location(), QStringLiteral("/profile"));
        ProfileScreen *profile = qobject_cast<ProfileScreen *>(app.currentPage());
        QVERIFY(profile);
        QTRY_COMPARE(profile->body(), ProfileScreen::Body::content);

        // The demo devices, and this one.
        SessionList *devices = profile->findChild<SessionsSection *>()->list();
        QTRY_COMPARE(devices->rows().size(), 5);
        int browser = -1;
        int current = 0;
        for (int i = 0; i < devices->rows().size(); ++i) {
            const ActiveSession &s = devices->rows()[i].session;
            current += s.isCurrent ? 1 : 0;
            if (s.platform == QLatin1String("web"))
                browser = i;
        }
        QCOMPARE(current, 1);
        QVERIFY(browser >= 0);

        // Sign the browser out: the list reloads without it, and a bar says so.
        QTest::mouseClick(devices, Qt::LeftButton, {}, devices->revokeRect(browser).center());
        QTRY_COMPARE(devices->rows().size(), 4);
        for (const SessionList::Row &row : devices->rows())
            QVERIFY(row.session.platform != QLatin1String("web"));
        MessageBarHost *bars = MessageBarHost::of(profile);
        const QString revoked = currentLocalizations().t(QStringLiteral("sessions.revokeSuccess"));
        QTRY_VERIFY(bars->currentText() == revoked || bars->queued().contains(revoked));

        // Dark, then English, from the keyboard; both reach the secure store.
        auto *theme = probes::named<DropdownBase>(profile, "themeDropdown");
        theme->setFocus(Qt::TabFocusReason);
        QTest::keyClick(theme, Qt::Key_Space);
        QTest::keyClick(focused(&app), Qt::Key_End);
        QTest::keyClick(focused(&app), Qt::Key_Return);
        QTRY_VERIFY(app.darkTheme());
        QTRY_COMPARE(stored("theme_mode"), std::optional<QString>(QStringLiteral("dark")));

        auto *language = probes::named<DropdownBase>(profile, "languageDropdown");
        language->setFocus(Qt::TabFocusReason);
        QTest::keyClick(language, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(language->menu());
        QWidget *english = nullptr;
        for (QWidget *row : language->menu()->items())
            if (row->accessibleName() == QLatin1String("English"))
                english = row;
        QVERIFY(english);
        while (QApplication::focusWidget() != english && language->menu())
            QTest::keyClick(focused(&app), Qt::Key_Down);
        QTest::keyClick(english, Qt::Key_Return);
        QTRY_COMPARE(stored("locale_code"), std::optional<QString>(QStringLiteral("en")));
        QTRY_COMPARE(app.resolvedLocale().language(), QLocale::English);
        auto *signOut = probes::named<ProfileActionTile>(profile, "signOutTile");
        QTRY_COMPARE(signOut->title(), QStringLiteral("Sign out"));

        // Sign out: the login screen; the session is gone from the store, the preferences stay.
        signOut->setFocus(Qt::TabFocusReason);
        QTest::keyClick(signOut, Qt::Key_Space);
        QTRY_COMPARE(app.router().location(), QStringLiteral("/login"));
        QTRY_VERIFY(qobject_cast<LoginScreen *>(app.currentPage()));
        QTRY_COMPARE(stored("access_token"), std::nullopt);
        QCOMPARE(stored("auth_user"), std::nullopt);
        QCOMPARE(stored("theme_mode"), std::optional<QString>(QStringLiteral("dark")));
        QCOMPARE(stored("locale_code"), std::optional<QString>(QStringLiteral("en")));
    }

private:
    DevServerProcess _server;
};

QTEST_MAIN(ProfileEndToEnd)
#include "profile_end_to_end.moc"
