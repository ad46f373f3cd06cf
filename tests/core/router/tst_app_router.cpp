#include "core/localization/localization_scope.h"
#include "core/network/api_client.h"
#include "core/router/app_router.h"
#include "not_found_page.h"
#include "splash_screen.h"
#include "core/storage/token_storage.h"
#include "core/theme/theme_mode_controller.h"
#include "core/theme/theme_scope.h"
#include "core/animation/animation.h"
#include "core/ui/filled_button.h"
#include "crm_app.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/home/presentation/home_screen.h"
#include "support/gated_store.h"
#include "support/screen_harness.h"

#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(AuthStatus)

namespace {

// Routes without pages: the navigation logic alone.
QList<AppRouter::Route> bareRoutes()
{
    QList<AppRouter::Route> list;
    for (const char *path : {routes::splash, routes::login, routes::registration, routes::forgotPassword,
                             routes::verifyEmail, routes::home, routes::profile})
        list.append({QString::fromLatin1(path), {}});
    return list;
}

QStringList locations(const AppRouter &router)
{
    QStringList list;
    for (const RouteMatch &match : router.stack())
        list.append(match.location);
    return list;
}

} // namespace

class TestAppRouter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void redirectRule_data();
    void redirectRule();
    void startsOnSplashThenFollowsTheStatus();
    void statusHolderNotifiesOnlyOnChange();
    void goReplacesPushStacksPopReturns();
    void redirectsOnNavigation_data();
    void redirectsOnNavigation();
    void signOutFromPushedPageEndsOnLogin();
    void unknownPathWhileSignedInStays();
    void queryParameters_data();
    void queryParameters();
    void encodeComponent_data();
    void encodeComponent();

    void routerProviderFollowsTheAuthState();
    void splashAnimation();
    void unknownPathWhileSignedInShowsNotFound();
    void rootFollowsThemeModeAndTitle();
    void rootOwnsTheQtTranslations();
};

void TestAppRouter::initTestCase()
{
    Animation::setEnabled(false);
}

void TestAppRouter::redirectRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<AuthStatus>("status");
    QTest::addColumn<QString>("expected");  // empty: stay

    const struct {
        const char *path;
        const char *unknown;
        const char *signedOut;
        const char *signedIn;
    } table[] = {
        {"/splash", "", "/login", "/"},
        {"/login", "/splash", "", "/"},
        {"/register", "/splash", "", "/"},
        {"/forgot-password", "/splash", "", "/"},
        {"/verify-email", "/splash", "", "/"},
        {"/", "/splash", "/login", ""},
        {"/profile", "/splash", "/login", ""},
        {"/settings", "/splash", "/login", ""},
        {"/login/extra", "/splash", "/login", ""},
    };
    for (const auto &row : table) {
        QTest::addRow("%s unknown", row.path) << row.path << AuthStatus::unknown << row.unknown;
        QTest::addRow("%s unauthenticated", row.path) << row.path << AuthStatus::unauthenticated << row.signedOut;
        QTest::addRow("%s authenticated", row.path) << row.path << AuthStatus::authenticated << row.signedIn;
    }
}

void TestAppRouter::redirectRule()
{
    QFETCH(QString, path);
    QFETCH(AuthStatus, status);
    QFETCH(QString, expected);
    QCOMPARE(AppRouter::redirect(path, status).value_or(QString()), expected);
}

void TestAppRouter::startsOnSplashThenFollowsTheStatus()
{
    AppRouter router(bareRoutes());
    QCOMPARE(locations(router), QStringList{"/splash"});

    router.setStatus(AuthStatus::unauthenticated);
    QCOMPARE(locations(router), QStringList{"/login"});

    // Signing in on /login: the rule alone moves on to home.
    router.setStatus(AuthStatus::authenticated);
    QCOMPARE(locations(router), QStringList{"/"});

    AppRouter signedInAtOnce(bareRoutes());
    signedInAtOnce.setStatus(AuthStatus::authenticated);
    QCOMPARE(locations(signedInAtOnce), QStringList{"/"});
}

void TestAppRouter::statusHolderNotifiesOnlyOnChange()
{
    AppRouter router(bareRoutes());
    router.setStatus(AuthStatus::authenticated);
    router.push(QStringLiteral("/profile"));
    QSignalSpy statusSpy(&router, &AppRouter::statusChanged);
    QSignalSpy stackSpy(&router, &AppRouter::stackChanged);

    // A replaced user keeps the status: nothing is evaluated again, the pushed page stays.
    router.setStatus(AuthStatus::authenticated);
    QCOMPARE(statusSpy.count(), 0);
    QCOMPARE(stackSpy.count(), 0);
    QCOMPARE(locations(router), (QStringList{"/", "/profile"}));

    router.setStatus(AuthStatus::unauthenticated);
    QCOMPARE(statusSpy.count(), 1);
    QCOMPARE(stackSpy.count(), 1);
}

void TestAppRouter::goReplacesPushStacksPopReturns()
{
    AppRouter router(bareRoutes());
    router.setStatus(AuthStatus::unauthenticated);
    QSignalSpy stackSpy(&router, &AppRouter::stackChanged);

    router.push(QStringLiteral("/forgot-password"));
    QCOMPARE(locations(router), (QStringList{"/login", "/forgot-password"}));
    QVERIFY(router.canPop());
    router.pop();
    QCOMPARE(locations(router), QStringList{"/login"});
    QVERIFY(!router.canPop());
    router.pop();  // nothing below: stays
    QCOMPARE(locations(router), QStringList{"/login"});

    router.push(QStringLiteral("/register"));
    router.go(QStringLiteral("/verify-email?email=a%40b.hu"));
    QCOMPARE(locations(router), QStringList{"/verify-email?email=a%40b.hu"});
    QCOMPARE(router.current().path, QStringLiteral("/verify-email"));
    router.go(QStringLiteral("/login"));
    QCOMPARE(locations(router), QStringList{"/login"});
    QCOMPARE(stackSpy.count(), 5);

    // Going where the stack already is changes nothing.
    router.go(QStringLiteral("/login"));
    QCOMPARE(stackSpy.count(), 5);
}

void TestAppRouter::redirectsOnNavigation_data()
{
    QTest::addColumn<AuthStatus>("status");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");

    QTest::newRow("signed in opens login") << AuthStatus::authenticated << "/login" << "/";
    QTest::newRow("signed in opens register") << AuthStatus::authenticated << "/register" << "/";
    QTest::newRow("signed in opens verify-email") << AuthStatus::authenticated << "/verify-email?email=a%40b.hu" << "/";
    QTest::newRow("signed in opens splash") << AuthStatus::authenticated << "/splash" << "/";
    QTest::newRow("signed in opens profile") << AuthStatus::authenticated << "/profile" << "/profile";
    QTest::newRow("signed out opens profile") << AuthStatus::unauthenticated << "/profile" << "/login";
    QTest::newRow("signed out opens home") << AuthStatus::unauthenticated << "/" << "/login";
    QTest::newRow("signed out opens verify-email")
        << AuthStatus::unauthenticated << "/verify-email?email=a%40b.hu" << "/verify-email?email=a%40b.hu";
    QTest::newRow("signed out opens unknown path") << AuthStatus::unauthenticated << "/nowhere" << "/login";
    QTest::newRow("unknown status opens login") << AuthStatus::unknown << "/login" << "/splash";
    QTest::newRow("unknown status opens forgot-password") << AuthStatus::unknown << "/forgot-password" << "/splash";
    QTest::newRow("unknown status opens home") << AuthStatus::unknown << "/" << "/splash";
}

void TestAppRouter::redirectsOnNavigation()
{
    QFETCH(AuthStatus, status);
    QFETCH(QString, target);
    QFETCH(QString, expected);

    AppRouter viaGo(bareRoutes());
    viaGo.setStatus(status);
    viaGo.go(target);
    QCOMPARE(locations(viaGo), QStringList{expected});

    // A push that the rule sends elsewhere replaces the stack like a go.
    AppRouter viaPush(bareRoutes());
    viaPush.setStatus(status);
    const QString start = viaPush.location();
    viaPush.push(target);
    if (expected == target && expected != start)
        QCOMPARE(locations(viaPush), (QStringList{start, expected}));
    else
        QCOMPARE(viaPush.location(), expected);
}

void TestAppRouter::signOutFromPushedPageEndsOnLogin()
{
    AppRouter router(bareRoutes());
    router.setStatus(AuthStatus::authenticated);
    router.push(QStringLiteral("/profile"));
    QCOMPARE(locations(router), (QStringList{"/", "/profile"}));
    router.setStatus(AuthStatus::unauthenticated);
    QCOMPARE(locations(router), QStringList{"/login"});
}

void TestAppRouter::unknownPathWhileSignedInStays()
{
    AppRouter router(bareRoutes());
    router.setStatus(AuthStatus::authenticated);
    router.go(QStringLiteral("/nowhere?x=1"));
    QCOMPARE(locations(router), QStringList{"/nowhere?x=1"});
    QVERIFY(router.routeFor(router.current().path) == nullptr);
    QVERIFY(router.routeFor(QStringLiteral("/profile")) != nullptr);
    // Trailing slashes do not make a path unknown.
    router.go(QStringLiteral("/profile/"));
    QVERIFY(router.routeFor(router.current().path) != nullptr);
}

void TestAppRouter::queryParameters_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("email");

    QTest::newRow("encoded at sign") << "/verify-email?email=anna%40example.com" << "/verify-email" << true
                                     << "anna@example.com";
    QTest::newRow("encoded plus and at sign") << "/verify-email?email=anna%2Btest%40example.com" << "/verify-email"
                                              << true << "anna+test@example.com";
    QTest::newRow("raw plus stays a plus") << "/verify-email?email=a+b@x.hu" << "/verify-email" << true << "a+b@x.hu";
    QTest::newRow("UTF-8 escapes") << "/verify-email?email=J%C3%A1nos%20K" << "/verify-email" << true
                                   << QStringLiteral("János K");
    QTest::newRow("absent") << "/verify-email" << "/verify-email" << false << "";
    QTest::newRow("other parameters only") << "/verify-email?x=1&y" << "/verify-email" << false << "";
    QTest::newRow("empty value") << "/verify-email?email=" << "/verify-email" << true << "";
    QTest::newRow("name without value") << "/verify-email?email" << "/verify-email" << true << "";
    QTest::newRow("among others, last one counts") << "/verify-email?a=1&email=x%40y.hu&email=z%40w.hu#top"
                                                   << "/verify-email" << true << "z@w.hu";
    QTest::newRow("malformed escape kept") << "/verify-email?email=100%zz" << "/verify-email" << true << "100%zz";
    QTest::newRow("empty location is home") << "" << "/" << false << "";
}

void TestAppRouter::queryParameters()
{
    QFETCH(QString, location);
    QFETCH(QString, path);
    QFETCH(bool, present);
    QFETCH(QString, email);

    const RouteMatch match = RouteMatch::parse(location);
    QCOMPARE(match.location, location);
    QCOMPARE(match.path, path);
    const auto value = match.queryParameter(QStringLiteral("email"));
    QCOMPARE(value.has_value(), present);
    QCOMPARE(value.value_or(QString()), email);
}

void TestAppRouter::encodeComponent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("address with plus") << "anna+test@example.com" << "anna%2Btest%40example.com";
    QTest::newRow("marks kept") << "AZaz09-_.!~*'()" << "AZaz09-_.!~*'()";
    QTest::newRow("reserved escaped") << "a b&c=d/e?f#g" << "a%20b%26c%3Dd%2Fe%3Ff%23g";
    QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("jános") << "j%C3%A1nos";
}

void TestAppRouter::encodeComponent()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(routes::encodeComponent(text), encoded);
    // What the registration sends, the verification route reads back unchanged.
    const auto back = RouteMatch::parse(QStringLiteral("/verify-email?email=") + encoded).queryParameter(QStringLiteral("email"));
    QCOMPARE(back.value_or(QString()), text);
}

void TestAppRouter::routerProviderFollowsTheAuthState()
{
    // A store that answers only when released keeps the session check (and the status) open.
    ScreenHarness harness;
    auto gated = std::make_shared<GatedStore>();
    auto storage = std::make_shared<TokenStorage>(gated);
    harness.container().overrideWithValue(tokenStorageProvider, storage);

    AppRouter &router = harness.container().read(routerProvider);
    QVERIFY(harness.container().exists(authControllerProvider));
    QCOMPARE(router.status(), AuthStatus::unknown);
    QCOMPARE(locations(router), QStringList{"/splash"});
    router.go(QStringLiteral("/register"));
    QCOMPARE(locations(router), QStringList{"/splash"});

    gated->holding = false;
    gated->release();
    QTRY_COMPARE(router.status(), AuthStatus::unauthenticated);
    QCOMPARE(locations(router), QStringList{"/login"});
    // Built once: the same router for every reader.
    QCOMPARE(&harness.container().read(routerProvider), &router);
}

void TestAppRouter::splashAnimation()
{
    // The curves' ends and the pulse's range.
    QCOMPARE(SplashScreen::fadeAt(0), 0.0);
    QCOMPARE(SplashScreen::fadeAt(1), 1.0);
    QCOMPARE(SplashScreen::slideAt(0), 0.12);
    QCOMPARE(SplashScreen::slideAt(1), 0.0);
    QCOMPARE(SplashScreen::scaleAt(0), 0.97);
    QCOMPARE(SplashScreen::scaleAt(1), 1.03);
    QVERIFY(qAbs(SplashScreen::scaleAt(0.5) - 1.0) < 1e-6);  // symmetric ease-in-out
    // Ease-out: more than half-way at half time; the cubic one even more.
    QVERIFY(SplashScreen::fadeAt(0.5) > 0.5);
    QVERIFY(SplashScreen::slideAt(0.5) < 0.12 * 0.2);

    Animation::setEnabled(true);
    SplashScreen splash;
    splash.resize(800, 600);
    QCOMPARE(splash.opacity(), 0.0);
    splash.show();
    // One half cycle of the pulse: it rises from 97 % to 103 % while the group fades in and rises.
    double low = 2, high = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1700) {
        low = qMin(low, splash.logoScale());
        high = qMax(high, splash.logoScale());
        QTest::qWait(10);
    }
    QCOMPARE(splash.opacity(), 1.0);
    QCOMPARE(splash.offsetFraction(), 0.0);
    QVERIFY2(low >= 0.97 - 1e-9 && high <= 1.03 + 1e-9, qPrintable(QStringLiteral("%1..%2").arg(low).arg(high)));
    QVERIFY2(high - low > 0.04, qPrintable(QStringLiteral("the logo pulses: %1..%2").arg(low).arg(high)));
    Animation::setEnabled(false);
}

void TestAppRouter::unknownPathWhileSignedInShowsNotFound()
{
    ScreenHarness harness;
    harness.storeSession(ScreenHarness::userJson(QStringLiteral("Anna"), QStringLiteral("anna@example.com")));
    CrmApp app(harness.container());
    app.show();
    QTRY_VERIFY(qobject_cast<HomeScreen *>(app.currentPage()));

    app.router().go(QStringLiteral("/nowhere"));
    auto *notFound = qobject_cast<NotFoundPage *>(app.currentPage());
    QVERIFY(notFound);
    QTest::mouseClick(notFound->homeButton(), Qt::LeftButton);
    QCOMPARE(app.router().location(), QStringLiteral("/"));
    QVERIFY(qobject_cast<HomeScreen *>(app.currentPage()));
}

void TestAppRouter::rootFollowsThemeModeAndTitle()
{
    ScreenHarness harness;
    harness.store().values.insert(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    harness.store().values.insert(QStringLiteral("locale_code"), QStringLiteral("en"));
    CrmApp app(harness.container());
    app.show();
    QVERIFY(app.darkTheme());
    QVERIFY(ThemeScope::instance().target().isDark());
    QCOMPARE(app.resolvedLocale().language(), QLocale::English);
    QCOMPARE(app.windowTitle(), currentLocalizations().t(QStringLiteral("app.title")));
    QVERIFY(app.windowTitle() != QLatin1String("app.title"));

    QCoro::waitFor(harness.container().read(themeModeControllerProvider).setMode(ThemeMode::light));
    QVERIFY(!app.darkTheme());
    QVERIFY(!ThemeScope::instance().target().isDark());
    QCOMPARE(harness.store().values.value(QStringLiteral("theme_mode")), QStringLiteral("light"));
}

void TestAppRouter::rootOwnsTheQtTranslations()
{
    ScreenHarness harness;
    harness.store().values.insert(QStringLiteral("locale_code"), QStringLiteral("hu"));
    const QString cancel = QStringLiteral("Cancel");
    QPointer<QTranslator> translator;
    {
        CrmApp app(harness.container());
        QTRY_VERIFY(app.findChild<QTranslator *>());
        translator = app.findChild<QTranslator *>();
        // Qt's own texts follow the language: the standard buttons are in Hungarian.
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != cancel);
    }
    QVERIFY2(!translator, "the root leaves its translator behind");
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
}

QTEST_MAIN(TestAppRouter)
#include "tst_app_router.moc"
