/*
 * Exercises the home screen's greeting, avatar and sign-out through Qt Test. Most tests open a
 * whole signed-in window with signedInAs(), wait until the current page is a HomeScreen, then send
 * clicks or keys and read the result back from the widgets, the router or the token store. Two
 * tests need no window: they wait for an auth status on a bare ScreenHarness and build HomeScreen
 * on its container. Expected texts are mostly looked up in the current localizations rather than
 * spelled out, so those checks follow the active language.
 */
#include "core/localization/localization_scope.h"
#include "core/network/image_loader.h"
#include "core/router/app_router.h"
#include "core/storage/token_storage.h"
#include "core/animation/animation.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "core/ui/top_bar.h"
#include "crm_app.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/home/presentation/avatar_button.h"
#include "features/home/presentation/home_screen.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "support/app_window.h"

#include <QAccessible>
#include <QBuffer>
#include <QSignalSpy>
#include <QImage>
#include <QtTest>

namespace {

using Response = ScriptedHttpServer::Response;

// The key is read as Latin-1, so it must be plain ASCII. The lookup happens at call time and
// therefore uses whatever language is active at that moment.
QString t(const char *key)
{
    return currentLocalizations().t(QString::fromLatin1(key));
}

QString greetingFor(const QString &name)
{
    return currentLocalizations().format(QStringLiteral("home.greeting"), {{QStringLiteral("name"), name}});
}

// Encodes a single-colour 8x8 picture in memory. PNG is lossless, so a test can compare the
// displayed colour exactly with the one passed in.
QByteArray png(const QColor &color)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named because a buffer has no file name to derive it from.
    image.save(&buffer, "PNG");
    return bytes;
}

// Sampling the middle stays clear of the edges, where clipping or smoothing could mix in other
// colours. For an 8x8 image it reads pixel (4, 4).
QColor centreOf(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The whole window, signed in as `user` (the session check gets it from the server).
AppWindow::Options signedInAs(const Json &user, const std::optional<QByteArray> &localPicture = std::nullopt)
{
    // Designated initializers must follow the order in which AppWindow::Options declares its
    // members.
    return {.signedInAs = user, .localPicture = localPicture, .size = QSize(900, 700)};
}

} // namespace

// Qt Test runs the private slots, initTestCase() first, and calls a test once per row when a slot
// with the same name plus _data exists. Each test builds its own window or harness.
class TestHomeScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void greetsByDisplayName_data();
    void greetsByDisplayName();
    void followsAReplacedUser();
    void withoutUserFallsBack();
    void localPictureWinsOverAvatarUrl();
    void avatarUrlIsFetchedWithoutCredentials();
    void unreachableAvatarUrlLeavesBareCircle();
    void avatarOpensProfileFromTheKeyboard_data();
    void avatarOpensProfileFromTheKeyboard();
    void avatarOpensProfileAndBackReturns();
    void signOutEndsOnLogin();
    void iconButtonsAreNamedByTheirTooltips();
};

void TestHomeScreen::initTestCase()
{
    // Set once for the whole run. Several tests read the page or the router straight after a
    // click, without waiting, which a running transition could upset.
    Animation::setEnabled(false);
}

void TestHomeScreen::greetsByDisplayName_data()
{
    // Column names and types must match the QFETCH calls in the test, and each row streams its
    // values in this same order.
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("shownName");

    QTest::newRow("full name") << "Kovács Anna" << "anna@example.com" << "Kovács Anna";
    QTest::newRow("empty name: the address") << "" << "anna@example.com" << "anna@example.com";
}

void TestHomeScreen::greetsByDisplayName()
{
    QFETCH(QString, fullName);
    QFETCH(QString, email);
    QFETCH(QString, shownName);

    AppWindow app(signedInAs(ScreenHarness::userJson(fullName, email)));
    QTRY_VERIFY(app.page<HomeScreen>());
    HomeScreen *home = app.page<HomeScreen>();
    QCOMPARE(home->greeting()->text(), greetingFor(shownName));
    QCOMPARE(home->placeholder()->text(), t("home.dashboardPlaceholder"));
    QCOMPARE(home->topBar()->title(), t("app.title"));
    // The user has neither a local picture nor an avatar address here, so the button has to show
    // initials.
    QVERIFY(!home->avatarButton()->showsPicture());
    const User user = *app.harness.auth().state().user();
    QCOMPARE(home->avatarButton()->initials(), user.initials());
    // Without this check, two empty strings would satisfy the comparison above.
    QVERIFY(!user.initials().isEmpty());
}

void TestHomeScreen::followsAReplacedUser()
{
    AppWindow app(signedInAs(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com"))));
    QTRY_VERIFY(app.page<HomeScreen>());
    // Works on a copy, so the controller's state keeps the old name until applyUser() hands over
    // the new one. The checks afterwards don't wait, so the screen must have updated by the time
    // that call returns.
    User renamed = *app.harness.auth().state().user();
    renamed.fullName = QStringLiteral("Szabó Éva");
    app.harness.auth().applyUser(renamed);
    QCOMPARE(app.page<HomeScreen>()->greeting()->text(), greetingFor(QStringLiteral("Szabó Éva")));
    QCOMPARE(app.page<HomeScreen>()->avatarButton()->initials(), renamed.initials());
}

void TestHomeScreen::withoutUserFallsBack()
{
    ScreenHarness harness;
    ScreenHarness::useLanguage(QStringLiteral("en"));
    QVERIFY(harness.waitForStatus(AuthStatus::unauthenticated));
    // Built directly on the container because the window shows the login page when nobody is
    // signed in, as signOutEndsOnLogin() shows.
    HomeScreen home(harness.container());
    QCOMPARE(home.greeting()->text(), greetingFor(t("home.fallbackUser")));
    // The expected greeting comes from the same formatting, so a placeholder left unfilled on both
    // sides would still compare equal. This catches that case.
    QVERIFY(!home.greeting()->text().contains(QLatin1String("{name}")));
    QCOMPARE(home.avatarButton()->initials(), QStringLiteral("?"));
}

void TestHomeScreen::localPictureWinsOverAvatarUrl()
{
    // The user has both sources at once: a remote address and a red local picture. Red in the
    // centre shows which was drawn, and the request count at the end shows that the other wasn't
    // tried.
    AppWindow app(signedInAs(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com"),
                                            QStringLiteral("http://127.0.0.1:9/remote.png")),
                    png(Qt::red)));
    QTRY_VERIFY(app.page<HomeScreen>());
    HomeScreen *home = app.page<HomeScreen>();
    QTRY_VERIFY(home->avatarButton()->showsPicture());
    QCOMPARE(centreOf(home->avatarButton()->picture()), QColor(Qt::red));
    QVERIFY(home->avatarButton()->initials().isEmpty());
    // The address was never asked for.
    QCOMPARE(app.harness.container().read(imageLoaderProvider).requestCount(), 0);
}

void TestHomeScreen::avatarUrlIsFetchedWithoutCredentials()
{
    ScreenHarness::useLanguage(QStringLiteral("en"));
    // A server separate from the API's, so its log holds just the picture traffic. It is declared
    // before the window and so destroyed after it, which keeps it available for as long as the
    // window may fetch.
    auto pictureServer = std::make_unique<ScriptedHttpServer>();
    QVERIFY(pictureServer->listen());
    Response picture;
    picture.contentType = "image/png";
    picture.body = png(Qt::blue);
    pictureServer->setResponse(QStringLiteral("/avatars/anna.png"), picture);

    AppWindow app(signedInAs(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com"),
                                            pictureServer->url(QStringLiteral("/avatars/anna.png")))));
    QTRY_VERIFY(app.page<HomeScreen>());
    QTRY_VERIFY(app.page<HomeScreen>()->avatarButton()->showsPicture());
    QCOMPARE(centreOf(app.page<HomeScreen>()->avatarButton()->picture()), QColor(Qt::blue));

    const auto requests = pictureServer->requestsTo(QStringLiteral("/avatars/anna.png"));
    // Must come before the loop, which indexes the first request. It also rules out a repeated
    // download.
    QCOMPARE(requests.size(), 1);
    // The header name doubles as the failure message, so a failing run tells which one leaked.
    for (const char *header : {"Authorization", "X-Device-Platform", "X-Device-Model", "X-OS-Version",
                               "X-App-Version", "X-Device-Id"})
        QVERIFY2(!requests[0].header(header), header);
    // The API itself did get them.
    const auto apiRequests = app.harness.server.requestsTo(QStringLiteral("/auth/autologin"));
    // The counterpart to the loop above: the app does hold a token and sends it to its own API, so
    // the missing Authorization header on the picture request means something.
    QVERIFY(!apiRequests.isEmpty());
    QVERIFY(apiRequests[0].header("Authorization"));
}

void TestHomeScreen::unreachableAvatarUrlLeavesBareCircle()
{
    ScreenHarness::useLanguage(QStringLiteral("en"));
    // Nothing listens on this port, so the connection fails without depending on an outside host.
    const QString url = QStringLiteral("http://127.0.0.1:%1/a.png").arg(ScriptedHttpServer::closedPort());
    ScreenHarness harness;
    // The spy is attached before the session is stored and the screen is built, so the signal
    // can't slip by unseen.
    QSignalSpy fetched(&harness.container().read(imageLoaderProvider), &ImageLoader::fetched);
    harness.storeSession(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com"), url));
    QVERIFY(harness.waitForStatus(AuthStatus::authenticated));
    HomeScreen home(harness.container());
    // Waits for the failed attempt to finish. Checked any earlier, the missing picture would prove
    // nothing, since the fetch might still be running.
    QTRY_COMPARE(fetched.size(), 1);
    QCOMPARE(fetched[0][0].toString(), url);
    QVERIFY(!home.avatarButton()->showsPicture());
    // A user with an avatar address gets no initials even when the fetch fails, unlike one without
    // an address.
    QVERIFY(home.avatarButton()->initials().isEmpty());
}

void TestHomeScreen::avatarOpensProfileFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // The keypad key has its own key code and arrives with the keypad modifier, so it needs a row
    // apart from Return.
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

void TestHomeScreen::avatarOpensProfileFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    AppWindow app(signedInAs(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com"))));
    QTRY_VERIFY(app.page<HomeScreen>());
    HomeScreen *home = app.page<HomeScreen>();
    // Sends Tab to the focused widget, or to the window when nothing has focus yet, as keyClick()
    // needs a widget to deliver to.
    const auto tab = [&] {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : app.app.get(), Qt::Key_Tab);
    };
    // Tab goes through the top bar's controls in their visual order: the avatar, then sign-out.
    QList<QWidget *> visited;
    for (int i = 0; i < 3; ++i) {
        tab();
        visited << QApplication::focusWidget();
    }
    // If the avatar is second of the three, avatarAt is 1 and value(2) must be the sign-out
    // button. If it came last, value(3) is out of range and gives a null pointer, so the
    // comparison fails instead of reading past the list.
    const qsizetype avatarAt = visited.indexOf(home->avatarButton());
    QVERIFY(avatarAt >= 0);
    QCOMPARE(visited.value(avatarAt + 1), static_cast<QWidget *>(home->logoutButton()));
    // The three Tabs have moved focus past the avatar, so this keeps going until it comes round
    // again. The check above has already shown that Tab can reach it.
    while (QApplication::focusWidget() != home->avatarButton())
        tab();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(home->avatarButton());
    QCOMPARE(iface->text(QAccessible::Name), t("home.profile"));
    QVERIFY(iface->state().focused);

    QTest::keyClick(home->avatarButton(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(app.app->router().location(), QStringLiteral("/profile"));
    // Two entries mean the profile was pushed on top of home rather than replacing it.
    QCOMPARE(app.app->router().stack().size(), 2);
}

void TestHomeScreen::avatarOpensProfileAndBackReturns()
{
    AppWindow app(signedInAs(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com"))));
    QTRY_VERIFY(app.page<HomeScreen>());
    HomeScreen *home = app.page<HomeScreen>();

    QTest::mouseClick(home->avatarButton(), Qt::LeftButton);
    QCOMPARE(app.app->router().location(), QStringLiteral("/profile"));
    QCOMPARE(app.app->router().stack().size(), 2);
    auto *profile = qobject_cast<ProfileScreen *>(app.app->currentPage());
    QVERIFY(profile);
    QCOMPARE(profile->findChild<TopBar *>()->title(), t("profile.title"));
    QVERIFY(!profile->findChild<TopBar *>()->backButton()->accessibleName().isEmpty());

    QTest::mouseClick(profile->findChild<TopBar *>()->backButton(), Qt::LeftButton);
    QCOMPARE(app.app->router().location(), QStringLiteral("/"));
    // Compares pointers: the page shown after going back is the same HomeScreen object, not a
    // newly built one.
    QCOMPARE(app.page<HomeScreen>(), home);

    // Escape leaves the profile too; on home it does nothing.
    QTest::mouseClick(home->avatarButton(), Qt::LeftButton);
    QVERIFY(qobject_cast<ProfileScreen *>(app.app->currentPage()));
    QTest::keyClick(app.app->currentPage(), Qt::Key_Escape);
    QCOMPARE(app.page<HomeScreen>(), home);
    QTest::keyClick(home, Qt::Key_Escape);
    QCOMPARE(app.page<HomeScreen>(), home);
}

void TestHomeScreen::signOutEndsOnLogin()
{
    AppWindow app(signedInAs(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com"))));
    QTRY_VERIFY(app.page<HomeScreen>());
    // Goes to the profile and back first, so signing out is tried after the stack has grown to two
    // entries and shrunk again.
    QTest::mouseClick(app.page<HomeScreen>()->avatarButton(), Qt::LeftButton);
    app.app->router().pop();

    QTest::mouseClick(app.page<HomeScreen>()->logoutButton(), Qt::LeftButton);
    QTRY_COMPARE(app.app->router().location(), QStringLiteral("/login"));
    // A single entry means login has taken the place of home, leaving no page to go back to.
    QCOMPARE(app.app->router().stack().size(), 1);
    QTRY_VERIFY(qobject_cast<LoginScreen *>(app.app->currentPage()));
    // Leaving the screen isn't enough: both the token and the saved user must be gone from the
    // store.
    QVERIFY(!app.harness.store().values.contains(QString::fromLatin1(storage_keys::accessToken)));
    QVERIFY(!app.harness.store().values.contains(QString::fromLatin1(storage_keys::authUser)));
}

void TestHomeScreen::iconButtonsAreNamedByTheirTooltips()
{
    AppWindow app(signedInAs(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com"))));
    QTRY_VERIFY(app.page<HomeScreen>());
    HomeScreen *home = app.page<HomeScreen>();
    QCOMPARE(home->avatarButton()->toolTip(), t("home.profile"));
    // The accessible name must match the tooltip, so a screen reader announces the same words that
    // hovering shows.
    QCOMPARE(home->avatarButton()->accessibleName(), t("home.profile"));
    QCOMPARE(home->logoutButton()->toolTip(), t("home.logout"));
    QCOMPARE(home->logoutButton()->accessibleName(), t("home.logout"));
    QCOMPARE(home->logoutButton()->icon(), icons::logout);
}

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
