// The program's routes: the route table, the auth redirect rule with its status holder, the
// router entry that follows the auth controller, and the page for an unknown location.

#include "routes.h"

#include "core/animation/animation.h"
#include "core/router/route_names.h"
#include "core/storage/token_storage.h"
#include "core/ui/filled_button.h"
#include "crm_app.h"
#include "features/auth/application/auth_controller.h"
#include "features/home/presentation/home_screen.h"
#include "not_found_page.h"
#include "support/gated_store.h"
#include "support/screen_harness.h"

#include <QSignalSpy>
#include <QtTest>

// Checks which location each auth status leads to, first through the redirect rule as a plain
// function, then through a router over page-less routes, and last through the provider and a shown
// app window. In the router tests a status set on the holder makes the router apply the rule
// again, and the resulting stack is read back as a list of locations. The provider test lets the
// auth controller supply the status instead, held at unknown until the token store answers. Each
// test makes its own router or harness, so no navigation state passes between them.
Q_DECLARE_METATYPE(AuthStatus)

namespace {

// The program's route table without pages: the navigation logic alone.
QList<AppRouter::Route> bareRoutes()
{
    // A copy of the table, so emptying the builders here leaves what appRoutes() returns to other
    // callers with its pages.
    QList<AppRouter::Route> list = appRoutes();
    for (auto &route : list)
        route.build = {};
    return list;
}

// A router made as the program makes it, over the bare table, with its status holder at hand.
struct Routed {
    // Must stay declared before holder: members are initialised in declaration order, and holder's
    // initialiser dereferences router.
    std::shared_ptr<AppRouter> router = createAuthRouter(bareRoutes());
    AuthStatusHolder &holder = *statusHolderOf(*router);

    void setStatus(AuthStatus status) { holder.setStatus(status); }
    // Lets a test write router->push() for navigation and router.setStatus() for the status on the
    // same object.
    AppRouter *operator->() const { return router.get(); }
};

// Bottom of the stack first: a profile page pushed over home gives "/", "/profile". A location
// keeps its query string.
QStringList locations(const AppRouter &router)
{
    QStringList list;
    for (const RouteMatch &match : router.stack())
        list.append(match.location);
    return list;
}

QStringList locations(const Routed &routed)
{
    return locations(*routed.router);
}

} // namespace

class TestRoutes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so it holds for the whole class.
    void initTestCase() { Animation::setEnabled(false); }
    void routeTable_data();
    void routeTable();
    void redirectRule_data();
    void redirectRule();
    void startsOnSplashThenFollowsTheStatus();
    void statusHolderNotifiesOnlyOnChange();
    void redirectsOnNavigation_data();
    void redirectsOnNavigation();
    void signOutFromPushedPageEndsOnLogin();
    void unknownPathWhileSignedInStays();
    void routerProviderFollowsTheAuthState();
    void unknownPathWhileSignedInShowsNotFound();
};

void TestRoutes::routeTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");

    QTest::newRow("splash") << routes::splash << "/splash";
    QTest::newRow("login") << routes::login << "/login";
    QTest::newRow("register") << routes::registration << "/register";
    QTest::newRow("forgot password") << routes::forgotPassword << "/forgot-password";
    QTest::newRow("verify email") << routes::verifyEmail << "/verify-email";
    QTest::newRow("home") << routes::home << "/";
    QTest::newRow("profile") << routes::profile << "/profile";
}

void TestRoutes::routeTable()
{
    QFETCH(QString, name);
    QFETCH(QString, path);

    const auto table = appRoutes();
    // The count matches the rows above, so a route added to the program fails here until it gets a
    // row and the number is raised.
    QCOMPARE(table.size(), 7);
    const auto route = std::find_if(table.cbegin(), table.cend(), [&](const AppRouter::Route &r) { return r.name == name; });
    // QVERIFY returns from the test on failure, so the end iterator is not dereferenced below.
    QVERIFY(route != table.cend());
    QCOMPARE(route->path, path);
    // Only asks whether a builder is set; no page is made.
    QVERIFY(route->build);
}

void TestRoutes::redirectRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<AuthStatus>("status");
    QTest::addColumn<QString>("expected");  // empty: stay

    // One line per path with the expected target for each status. "/settings" and "/login/extra"
    // have no route and are treated like protected pages: signed out, "/login" stays but
    // "/login/extra" goes to "/login", so the rule does not match by prefix.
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
        // Each line becomes three rows named after path and status, such as "/login unknown",
        // which makes 27 rows from nine paths.
        QTest::addRow("%s unknown", row.path) << row.path << AuthStatus::unknown << row.unknown;
        QTest::addRow("%s unauthenticated", row.path) << row.path << AuthStatus::unauthenticated << row.signedOut;
        QTest::addRow("%s authenticated", row.path) << row.path << AuthStatus::authenticated << row.signedIn;
    }
}

void TestRoutes::redirectRule()
{
    QFETCH(QString, path);
    QFETCH(AuthStatus, status);
    QFETCH(QString, expected);
    // No redirect comes back as an empty optional; value_or turns it into the empty string that
    // marks staying in the table.
    QCOMPARE(authRedirect(path, status).value_or(QString()), expected);
}

void TestRoutes::startsOnSplashThenFollowsTheStatus()
{
    Routed router;
    QCOMPARE(locations(router), QStringList{"/splash"});

    // No go() is called in this test: the change of status alone must move the router.
    router.setStatus(AuthStatus::unauthenticated);
    QCOMPARE(locations(router), QStringList{"/login"});

    // Signing in on /login: the rule alone moves on to home.
    router.setStatus(AuthStatus::authenticated);
    QCOMPARE(locations(router), QStringList{"/"});

    // A second router goes from unknown straight to signed in, without passing through "/login".
    Routed signedInAtOnce;
    signedInAtOnce.setStatus(AuthStatus::authenticated);
    QCOMPARE(locations(signedInAtOnce), QStringList{"/"});
}

void TestRoutes::statusHolderNotifiesOnlyOnChange()
{
    Routed router;
    router.setStatus(AuthStatus::authenticated);
    router->push(QStringLiteral("/profile"));
    // The spies are attached after the sign-in and the push, so their counts start at zero for the
    // part under test.
    QSignalSpy statusSpy(&router.holder, &AuthStatusHolder::changed);
    QSignalSpy stackSpy(router.router.get(), &AppRouter::stackChanged);

    // A replaced user keeps the status: nothing is evaluated again, the pushed page stays.
    router.setStatus(AuthStatus::authenticated);
    QCOMPARE(statusSpy.count(), 0);
    QCOMPARE(stackSpy.count(), 0);
    QCOMPARE(locations(router), (QStringList{"/", "/profile"}));

    router.setStatus(AuthStatus::unauthenticated);
    QCOMPARE(statusSpy.count(), 1);
    // Two pages give way to "/login" in a single stack change, not one signal per removed page.
    QCOMPARE(stackSpy.count(), 1);
}

void TestRoutes::redirectsOnNavigation_data()
{
    QTest::addColumn<AuthStatus>("status");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");

    QTest::newRow("signed in opens login") << AuthStatus::authenticated << "/login" << "/";
    QTest::newRow("signed in opens register") << AuthStatus::authenticated << "/register" << "/";
    // The query does not hide the path from the rule: this is still "/verify-email", which a
    // signed-in user may not open.
    QTest::newRow("signed in opens verify-email") << AuthStatus::authenticated << "/verify-email?email=a%40b.hu" << "/";
    QTest::newRow("signed in opens splash") << AuthStatus::authenticated << "/splash" << "/";
    QTest::newRow("signed in opens profile") << AuthStatus::authenticated << "/profile" << "/profile";
    QTest::newRow("signed out opens profile") << AuthStatus::unauthenticated << "/profile" << "/login";
    QTest::newRow("signed out opens home") << AuthStatus::unauthenticated << "/" << "/login";
    // Where the page is allowed, the location keeps its query unchanged, still percent-encoded.
    QTest::newRow("signed out opens verify-email")
        << AuthStatus::unauthenticated << "/verify-email?email=a%40b.hu" << "/verify-email?email=a%40b.hu";
    QTest::newRow("signed out opens unknown path") << AuthStatus::unauthenticated << "/nowhere" << "/login";
    QTest::newRow("unknown status opens login") << AuthStatus::unknown << "/login" << "/splash";
    QTest::newRow("unknown status opens forgot-password") << AuthStatus::unknown << "/forgot-password" << "/splash";
    QTest::newRow("unknown status opens home") << AuthStatus::unknown << "/" << "/splash";
}

void TestRoutes::redirectsOnNavigation()
{
    QFETCH(AuthStatus, status);
    QFETCH(QString, target);
    QFETCH(QString, expected);

    Routed viaGo;
    viaGo.setStatus(status);
    viaGo->go(target);
    QCOMPARE(locations(viaGo), QStringList{expected});

    // A push that the rule sends elsewhere replaces the stack like a go.
    Routed viaPush;
    viaPush.setStatus(status);
    // Where the status alone has led: "/" signed in, "/login" signed out, "/splash" while unknown.
    const QString start = viaPush->location();
    viaPush->push(target);
    // An allowed push adds to the stack: signed in, "/profile" gives "/", "/profile". For a
    // redirected one, such as "/profile" signed out, the current location is compared with the
    // target, "/login".
    if (expected == target && expected != start)
        QCOMPARE(locations(viaPush), (QStringList{start, expected}));
    else
        QCOMPARE(viaPush->location(), expected);
}

void TestRoutes::signOutFromPushedPageEndsOnLogin()
{
    Routed router;
    router.setStatus(AuthStatus::authenticated);
    router->push(QStringLiteral("/profile"));
    QCOMPARE(locations(router), (QStringList{"/", "/profile"}));
    // The rule is applied to a stack of two here, and the home page below must go along with the
    // pushed one.
    router.setStatus(AuthStatus::unauthenticated);
    QCOMPARE(locations(router), QStringList{"/login"});
}

void TestRoutes::unknownPathWhileSignedInStays()
{
    Routed router;
    router.setStatus(AuthStatus::authenticated);
    router->go(QStringLiteral("/nowhere?x=1"));
    QCOMPARE(locations(router), QStringList{"/nowhere?x=1"});
    // The lookup takes the path without the query. A null result means no route matches, although
    // the router stays at that location; the next line shows that a known path is found.
    QVERIFY(router->routeFor(router->current().path) == nullptr);
    QVERIFY(router->routeFor(QStringLiteral("/profile")) != nullptr);
    // Trailing slashes do not make a path unknown.
    router->go(QStringLiteral("/profile/"));
    QVERIFY(router->routeFor(router->current().path) != nullptr);
}

void TestRoutes::routerProviderFollowsTheAuthState()
{
    // A store that answers only when released keeps the session check (and the status) open.
    ScreenHarness harness;
    auto gated = std::make_shared<GatedStore>();
    auto storage = std::make_shared<TokenStorage>(gated);
    // Must come before routerProvider is first read, since that read also brings up the auth
    // controller and its session check.
    harness.container().overrideWithValue(tokenStorageProvider, storage);

    AppRouter &router = harness.container().read(routerProvider);
    AuthStatusHolder *status = statusHolderOf(router);
    QVERIFY(status);
    // The test has not read the controller itself, so its existence shows that reading the router
    // created it.
    QVERIFY(harness.container().exists(authControllerProvider));
    QCOMPARE(status->status(), AuthStatus::unknown);
    QCOMPARE(locations(router), QStringList{"/splash"});
    // While the status is unknown even a page open to signed-out users leads back to the splash.
    router.go(QStringLiteral("/register"));
    QCOMPARE(locations(router), QStringList{"/splash"});

    gated->holding = false;
    gated->release();
    // The store's answer arrives through the event loop, so the status is waited for; the router
    // follows within the same change, so its stack is compared without waiting.
    QTRY_COMPARE(status->status(), AuthStatus::unauthenticated);
    QCOMPARE(locations(router), QStringList{"/login"});
    // Built once: the same router for every reader.
    QCOMPARE(&harness.container().read(routerProvider), &router);
}

void TestRoutes::unknownPathWhileSignedInShowsNotFound()
{
    ScreenHarness harness;
    // Stored before the app is made, so that its session check finds a signed-in user and leads to
    // home.
    harness.storeSession(ScreenHarness::userJson(QStringLiteral("Anna"), QStringLiteral("anna@example.com")));
    CrmApp app(harness.container());
    app.show();
    QTRY_VERIFY(qobject_cast<HomeScreen *>(app.currentPage()));

    app.router().go(QStringLiteral("/nowhere"));
    // The page is swapped within go(), so it can be read at once. The check below guards the use
    // of homeButton().
    auto *notFound = qobject_cast<NotFoundPage *>(app.currentPage());
    QVERIFY(notFound);
    QTest::mouseClick(notFound->homeButton(), Qt::LeftButton);
    QCOMPARE(app.router().location(), QStringLiteral("/"));
    QVERIFY(qobject_cast<HomeScreen *>(app.currentPage()));
}

// The last test shows a window and clicks in it, so the main function must create a GUI
// application.
QTEST_MAIN(TestRoutes)
#include "tst_routes.moc"
