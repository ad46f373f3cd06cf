// The generic router: the page stack, navigation by location and by name, query decoding, and a
// redirect rule handed in by its owner. The program's own routes and rule are tested in
// tests/app/tst_routes.cpp.

#include "core/router/app_router.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Routes without pages, and a rule the test switches: while `locked`, /vault leads to /door.
struct Fixture {
    // The rule reads this flag anew on each call, so a test can flip it on a live router. It is
    // declared before the router because members are initialised in declaration order and the
    // router applies the rule to its initial location while it is being constructed.
    bool locked = true;
    AppRouter router;

    // The rule captures this fixture's address, so the fixture has to stay where it was built for
    // as long as its router lives.
    explicit Fixture(const QString &initial = QStringLiteral("/start"))
        : router(
            {
                {QStringLiteral("start"), QStringLiteral("/start"), {}},
                {QStringLiteral("door"), QStringLiteral("/door"), {}},
                {QStringLiteral("vault"), QStringLiteral("/vault"), {}},
                {QStringLiteral("search"), QStringLiteral("/search"), {}},
            },
            [this](const QString &path) -> std::optional<QString> {
                // Only the exact path /vault is redirected. The target /door falls through to the
                // empty answer below, so the redirect settles after one step.
                if (locked && path == QLatin1String("/vault"))
                    return QStringLiteral("/door");
                // An empty optional means that the location may stay as it is.
                return std::nullopt;
            },
            initial)
    {
    }
};

// Flattens the stack to its locations, bottom page first and current page last, so one comparison
// checks both the depth and the order. It takes the full location, with any query, rather than the
// bare path.
QStringList locations(const AppRouter &router)
{
    QStringList list;
    for (const RouteMatch &match : router.stack())
        list.append(match.location);
    return list;
}

} // namespace

// No router is shared between the slots, so they can run alone or in any order. A slot ending in
// _data fills the table for the slot of the same name.
class TestAppRouter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initialLocationFollowsTheRule();
    void goReplacesPushStacksPopReturns();
    void pushThatIsRedirectedReplacesTheStack();
    void refreshRunsTheRuleForTheCurrentLocation();
    void aRuleThatNeverSettlesIsBounded();
    void namedNavigation_data();
    void namedNavigation();
    void unknownNameMovesNothing();
    void unknownPathHasNoRoute();
    void queryParameters_data();
    void queryParameters();
    void encodeComponent_data();
    void encodeComponent();
    void withoutTheApplicationThereIsNoRouter();
};

// The rule also covers the location a router is opened with: while locked, /vault opens as /door,
// and /vault itself is not left underneath.
void TestAppRouter::initialLocationFollowsTheRule()
{
    Fixture open(QStringLiteral("/vault"));
    QCOMPARE(locations(open.router), QStringList{"/door"});
    Fixture plain;
    QCOMPARE(locations(plain.router), QStringList{"/start"});
}

void TestAppRouter::goReplacesPushStacksPopReturns()
{
    Fixture f;
    // The spy is attached after construction, so the initial location is not part of the counts
    // below.
    QSignalSpy stackSpy(&f.router, &AppRouter::stackChanged);

    f.router.push(QStringLiteral("/door"));
    QCOMPARE(locations(f.router), (QStringList{"/start", "/door"}));
    QVERIFY(f.router.canPop());
    f.router.pop();
    QCOMPARE(locations(f.router), QStringList{"/start"});
    QVERIFY(!f.router.canPop());
    f.router.pop();  // nothing below: stays
    QCOMPARE(locations(f.router), QStringList{"/start"});

    f.router.push(QStringLiteral("/door"));
    // Both pages on the stack give way to this one. The location keeps the query in its encoded
    // form, while the path ends before the question mark.
    f.router.go(QStringLiteral("/search?q=a%40b.hu"));
    QCOMPARE(locations(f.router), QStringList{"/search?q=a%40b.hu"});
    QCOMPARE(f.router.current().path, QStringLiteral("/search"));
    f.router.go(QStringLiteral("/start"));
    QCOMPARE(locations(f.router), QStringList{"/start"});
    // Five changes: push, pop, push, go to /search, go to /start. The pop at the bottom of the
    // stack changed nothing and so was not announced.
    QCOMPARE(stackSpy.count(), 5);

    // Going where the stack already is changes nothing.
    f.router.go(QStringLiteral("/start"));
    QCOMPARE(stackSpy.count(), 5);
}

// A redirect met while pushing acts like a go: the stack /start, /search does not grow to three
// pages but becomes /door alone, so popping cannot lead back to the earlier pages.
void TestAppRouter::pushThatIsRedirectedReplacesTheStack()
{
    Fixture f;
    f.router.push(QStringLiteral("/search"));
    f.router.push(QStringLiteral("/vault"));
    QCOMPARE(locations(f.router), QStringList{"/door"});
}

void TestAppRouter::refreshRunsTheRuleForTheCurrentLocation()
{
    Fixture f;
    // Unlocked first, so that /vault can become the current location without being redirected.
    f.locked = false;
    f.router.go(QStringLiteral("/vault"));
    QCOMPARE(locations(f.router), QStringList{"/vault"});
    // Attached only after the go above, so it counts nothing but what refresh causes.
    QSignalSpy stackSpy(&f.router, &AppRouter::stackChanged);

    // Nothing changed for the rule: the stack stays.
    f.router.refresh();
    QCOMPARE(stackSpy.count(), 0);

    f.locked = true;
    QCOMPARE(locations(f.router), QStringList{"/vault"});  // the rule runs only when asked
    f.router.refresh();
    QCOMPARE(locations(f.router), QStringList{"/door"});
    // Still one in all: the first refresh was silent, and the second announced its replacement
    // once.
    QCOMPARE(stackSpy.count(), 1);
}

// The two answers point at each other, so following redirects until the rule is content would
// never end. The constructor must give up by itself and still leave a usable stack.
void TestAppRouter::aRuleThatNeverSettlesIsBounded()
{
    int calls = 0;
    AppRouter router({{QStringLiteral("a"), QStringLiteral("/a"), {}}, {QStringLiteral("b"), QStringLiteral("/b"), {}}},
                     [&calls](const QString &path) -> std::optional<QString> {
                         ++calls;
                         // This rule never returns an empty optional: /a leads to /b and anything
                         // else leads to /a.
                         return path == QLatin1String("/a") ? QStringLiteral("/b") : QStringLiteral("/a");
                     },
                     QStringLiteral("/a"));
    // The bound is loose on purpose of the check: it pins that the rule ran and that the router
    // stopped, not the exact number of attempts.
    QVERIFY(calls > 0 && calls < 20);
    // Which of the two pages it ends on is left open; there has to be exactly one.
    QCOMPARE(router.stack().size(), 1);
}

void TestAppRouter::namedNavigation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<AppRouter::QueryParameters>("query");
    QTest::addColumn<QString>("location");

    QTest::newRow("plain") << "door" << AppRouter::QueryParameters{} << "/door";
    // The plus sign must be escaped as %2B and the at sign as %40 for the address to survive in a
    // query.
    QTest::newRow("query encoded") << "search"
                                   << AppRouter::QueryParameters{{QStringLiteral("email"), QStringLiteral("anna+crm@example.com")}}
                                   << "/search?email=anna%2Bcrm%40example.com";
    // Names are encoded like values: the ampersand in "b&c" becomes %26, otherwise it would split
    // the parameter in two. A space becomes %20, not a plus, because the reader leaves a plus as
    // it is.
    QTest::newRow("two parameters") << "search"
                                    << AppRouter::QueryParameters{{QStringLiteral("a"), QStringLiteral("1 2")},
                                                                  {QStringLiteral("b&c"), QStringLiteral("=")}}
                                    << "/search?a=1%202&b%26c=%3D";
}

// Each row goes through the whole round: name and query to a location, the location onto the
// stack, and the parameters back out of the current page.
void TestAppRouter::namedNavigation()
{
    QFETCH(QString, name);
    QFETCH(AppRouter::QueryParameters, query);
    QFETCH(QString, location);

    Fixture f;
    // Asking for a location does not navigate; the stack checked below holds only /start and the
    // one pushed page.
    QCOMPARE(f.router.locationOf(name, query), std::optional<QString>(location));
    f.router.pushNamed(name, query);
    QCOMPARE(locations(f.router), (QStringList{"/start", location}));
    // What was encoded reads back unchanged.
    for (const auto &[key, value] : query)
        QCOMPARE(f.router.current().queryParameter(key), std::optional<QString>(value));
    // Going by name replaces the whole stack, as going by location does.
    f.router.goNamed(QStringLiteral("start"));
    QCOMPARE(locations(f.router), QStringList{"/start"});
    // By name too, the rule decides.
    f.router.goNamed(QStringLiteral("vault"));
    QCOMPARE(locations(f.router), QStringList{"/door"});
}

void TestAppRouter::unknownNameMovesNothing()
{
    Fixture f;
    QSignalSpy stackSpy(&f.router, &AppRouter::stackChanged);
    QCOMPARE(f.router.locationOf(QStringLiteral("/door")), std::nullopt);  // a path is no name
    // QtTest swallows one matching message per call and fails the test if it never arrives, so
    // each navigation below needs its own expectation, set beforehand.
    QTest::ignoreMessage(QtWarningMsg, "No route is named nowhere");
    f.router.goNamed(QStringLiteral("nowhere"));
    QTest::ignoreMessage(QtWarningMsg, "No route is named nowhere");
    f.router.pushNamed(QStringLiteral("nowhere"));
    QCOMPARE(stackSpy.count(), 0);
}

// An unknown path is not refused: it goes onto the stack like any other, and only the route
// lookup, which returns null, tells that no page belongs to it.
void TestAppRouter::unknownPathHasNoRoute()
{
    Fixture f;
    f.router.go(QStringLiteral("/nowhere?x=1"));
    QCOMPARE(locations(f.router), QStringList{"/nowhere?x=1"});
    QVERIFY(f.router.routeFor(f.router.current().path) == nullptr);
    QVERIFY(f.router.routeFor(QStringLiteral("/door")) != nullptr);
    // Trailing slashes do not make a path unknown.
    f.router.go(QStringLiteral("/door/"));
    QVERIFY(f.router.routeFor(f.router.current().path) != nullptr);
}

void TestAppRouter::queryParameters_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("path");
    // Kept apart from the text because a missing parameter and an empty one both compare as an
    // empty string in the last column.
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("email");

    QTest::newRow("encoded at sign") << "/verify-email?email=anna%40example.com" << "/verify-email" << true
                                     << "anna@example.com";
    QTest::newRow("encoded plus and at sign") << "/verify-email?email=anna%2Btest%40example.com" << "/verify-email"
                                              << true << "anna+test@example.com";
    // Form decoding would turn this plus into a space; here only percent escapes are decoded.
    QTest::newRow("raw plus stays a plus") << "/verify-email?email=a+b@x.hu" << "/verify-email" << true << "a+b@x.hu";
    // The escapes are bytes, not characters: C3 A1 together form one "á", so the bytes must be
    // collected before they are read as UTF-8.
    QTest::newRow("UTF-8 escapes") << "/verify-email?email=J%C3%A1nos%20K" << "/verify-email" << true
                                   << QStringLiteral("János K");
    QTest::newRow("absent") << "/verify-email" << "/verify-email" << false << "";
    QTest::newRow("other parameters only") << "/verify-email?x=1&y" << "/verify-email" << false << "";
    QTest::newRow("empty value") << "/verify-email?email=" << "/verify-email" << true << "";
    QTest::newRow("name without value") << "/verify-email?email" << "/verify-email" << true << "";
    // Of the two email values the later one wins, and the fragment #top must be cut off first or
    // it would end up in that value.
    QTest::newRow("among others, last one counts") << "/verify-email?a=1&email=x%40y.hu&email=z%40w.hu#top"
                                                   << "/verify-email" << true << "z@w.hu";
    // "zz" is not a hexadecimal number, so the percent sign and what follows stay as written.
    QTest::newRow("malformed escape kept") << "/verify-email?email=100%zz" << "/verify-email" << true << "100%zz";
    QTest::newRow("empty location is home") << "" << "/" << false << "";
}

// Parsing is a static function and needs no router, so these paths do not have to belong to a
// route.
void TestAppRouter::queryParameters()
{
    QFETCH(QString, location);
    QFETCH(QString, path);
    QFETCH(bool, present);
    QFETCH(QString, email);

    const RouteMatch match = RouteMatch::parse(location);
    // The location is kept exactly as given, even when empty; only the path is filled in as "/"
    // then.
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
    // Besides letters and digits these marks pass unescaped, the same set that JavaScript's
    // encodeURIComponent leaves alone.
    QTest::newRow("marks kept") << "AZaz09-_.!~*'()" << "AZaz09-_.!~*'()";
    QTest::newRow("reserved escaped") << "a b&c=d/e?f#g" << "a%20b%26c%3Dd%2Fe%3Ff%23g";
    QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("jános") << "j%C3%A1nos";
}

// Checks the encoder against its expected text and then against the parser, so the two cannot
// drift apart unnoticed.
void TestAppRouter::encodeComponent()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(routes::encodeComponent(text), encoded);
    // What the registration sends, the verification route reads back unchanged.
    const auto back = RouteMatch::parse(QStringLiteral("/verify-email?email=") + encoded).queryParameter(QStringLiteral("email"));
    QCOMPARE(back.value_or(QString()), text);
}

// A container without an override cannot supply a router: the read throws, and the failed attempt
// leaves no entry behind.
void TestAppRouter::withoutTheApplicationThereIsNoRouter()
{
    ProviderContainer container;
    QVERIFY_THROWS_EXCEPTION(NotImplementedError, container.read(routerProvider));
    QVERIFY(!container.exists(routerProvider));
}

// Runs with a core application only, without a GUI, so no test here may create a widget.
QTEST_GUILESS_MAIN(TestAppRouter)
#include "tst_app_router.moc"
