#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/storage/token_storage.h"
#include "core/animation/animation.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "core/ui/top_bar.h"
#include "crm_app.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/home/presentation/home_screen.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "support/screen_harness.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

using Response = ScriptedHttpServer::Response;

QString t(const char *key)
{
    return currentLocalizations().t(QString::fromLatin1(key));
}

QString greetingFor(const QString &name)
{
    return currentLocalizations().format(QStringLiteral("home.greeting"), {{QStringLiteral("name"), name}});
}

QByteArray png(const QColor &color)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QColor centreOf(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The whole window, signed in as `user` (the session check gets it from the server).
struct SignedInApp {
    ScreenHarness harness;
    std::unique_ptr<CrmApp> app;

    explicit SignedInApp(const Json &user, const std::optional<QByteArray> &localPicture = std::nullopt)
    {
        harness.store().values.insert(QStringLiteral("locale_code"), QStringLiteral("en"));
        harness.storeSession(user);
        if (localPicture)
            harness.store().values.insert(QString::fromLatin1(storage_keys::avatarImage),
                                          QString::fromLatin1(localPicture->toBase64()));
        app = std::make_unique<CrmApp>(harness.container());
        app->resize(900, 700);
        app->show();
        app->activateWindow();
        if (!QTest::qWaitForWindowActive(app.get()))
            qWarning("The test window did not become active");
    }

    HomeScreen *home() const { return qobject_cast<HomeScreen *>(app->currentPage()); }
};

} // namespace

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
    void avatarOpensProfileAndBackReturns();
    void signOutEndsOnLogin();
    void iconButtonsAreNamedByTheirTooltips();
};

void TestHomeScreen::initTestCase()
{
    Animation::setEnabled(false);
}

void TestHomeScreen::greetsByDisplayName_data()
{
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

    SignedInApp app(ScreenHarness::userJson(fullName, email));
    QTRY_VERIFY(app.home());
    HomeScreen *home = app.home();
    QCOMPARE(home->greeting()->text(), greetingFor(shownName));
    QCOMPARE(home->placeholder()->text(), t("home.dashboardPlaceholder"));
    QCOMPARE(home->topBar()->title(), t("app.title"));
    QVERIFY(!home->avatarButton()->showsPicture());
    const User user = *app.harness.auth().state().user();
    QCOMPARE(home->avatarButton()->initials(), user.initials());
    QVERIFY(!user.initials().isEmpty());
}

void TestHomeScreen::followsAReplacedUser()
{
    SignedInApp app(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com")));
    QTRY_VERIFY(app.home());
    User renamed = *app.harness.auth().state().user();
    renamed.fullName = QStringLiteral("Szabó Éva");
    app.harness.auth().applyUser(renamed);
    QCOMPARE(app.home()->greeting()->text(), greetingFor(QStringLiteral("Szabó Éva")));
    QCOMPARE(app.home()->avatarButton()->initials(), renamed.initials());
}

void TestHomeScreen::withoutUserFallsBack()
{
    ScreenHarness harness;
    ScreenHarness::useLanguage(QStringLiteral("en"));
    QVERIFY(harness.waitForStatus(AuthStatus::unauthenticated));
    HomeScreen home(harness.container());
    QCOMPARE(home.greeting()->text(), greetingFor(t("home.fallbackUser")));
    QVERIFY(!home.greeting()->text().contains(QLatin1String("{name}")));
    QCOMPARE(home.avatarButton()->initials(), QStringLiteral("?"));
}

void TestHomeScreen::localPictureWinsOverAvatarUrl()
{
    SignedInApp app(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com"),
                                            QStringLiteral("http://127.0.0.1:9/remote.png")),
                    png(Qt::red));
    QTRY_VERIFY(app.home());
    QTRY_VERIFY(app.home()->avatarButton()->showsPicture());
    QCOMPARE(centreOf(app.home()->avatarButton()->picture()), QColor(Qt::red));
    QVERIFY(app.home()->avatarButton()->initials().isEmpty());
    QTest::qWait(100);
    QVERIFY(app.harness.server.requestsTo(QStringLiteral("/remote.png")).isEmpty());
}

void TestHomeScreen::avatarUrlIsFetchedWithoutCredentials()
{
    ScreenHarness::useLanguage(QStringLiteral("en"));
    auto pictureServer = std::make_unique<ScriptedHttpServer>();
    QVERIFY(pictureServer->listen());
    Response picture;
    picture.contentType = "image/png";
    picture.body = png(Qt::blue);
    pictureServer->setResponse(QStringLiteral("/avatars/anna.png"), picture);

    SignedInApp app(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com"),
                                            pictureServer->url(QStringLiteral("/avatars/anna.png"))));
    QTRY_VERIFY(app.home());
    QTRY_VERIFY(app.home()->avatarButton()->showsPicture());
    QCOMPARE(centreOf(app.home()->avatarButton()->picture()), QColor(Qt::blue));

    const auto requests = pictureServer->requestsTo(QStringLiteral("/avatars/anna.png"));
    QCOMPARE(requests.size(), 1);
    for (const char *header : {"Authorization", "X-Device-Platform", "X-Device-Model", "X-OS-Version",
                               "X-App-Version", "X-Device-Id"})
        QVERIFY2(!requests[0].header(header), header);
    // The API itself did get them.
    const auto apiRequests = app.harness.server.requestsTo(QStringLiteral("/auth/autologin"));
    QVERIFY(!apiRequests.isEmpty());
    QVERIFY(apiRequests[0].header("Authorization"));
}

void TestHomeScreen::unreachableAvatarUrlLeavesBareCircle()
{
    SignedInApp app(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com"),
                                            QStringLiteral("http://127.0.0.1:%1/a.png").arg(ScriptedHttpServer::closedPort())));
    QTRY_VERIFY(app.home());
    QTest::qWait(300);
    QVERIFY(!app.home()->avatarButton()->showsPicture());
    QVERIFY(app.home()->avatarButton()->initials().isEmpty());
}

void TestHomeScreen::avatarOpensProfileAndBackReturns()
{
    SignedInApp app(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com")));
    QTRY_VERIFY(app.home());
    HomeScreen *home = app.home();

    QTest::mouseClick(home->avatarButton(), Qt::LeftButton);
    QCOMPARE(app.app->router().location(), QStringLiteral("/profile"));
    QCOMPARE(app.app->router().stack().size(), 2);
    auto *profile = qobject_cast<ProfileScreen *>(app.app->currentPage());
    QVERIFY(profile);
    QCOMPARE(profile->topBar()->title(), t("profile.title"));
    QVERIFY(!profile->topBar()->backButton()->accessibleName().isEmpty());

    QTest::mouseClick(profile->topBar()->backButton(), Qt::LeftButton);
    QCOMPARE(app.app->router().location(), QStringLiteral("/"));
    QCOMPARE(app.home(), home);

    // Escape leaves the profile too; on home it does nothing.
    QTest::mouseClick(home->avatarButton(), Qt::LeftButton);
    QVERIFY(qobject_cast<ProfileScreen *>(app.app->currentPage()));
    QTest::keyClick(app.app->currentPage(), Qt::Key_Escape);
    QCOMPARE(app.home(), home);
    QTest::keyClick(home, Qt::Key_Escape);
    QCOMPARE(app.home(), home);
}

void TestHomeScreen::signOutEndsOnLogin()
{
    SignedInApp app(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com")));
    QTRY_VERIFY(app.home());
    QTest::mouseClick(app.home()->avatarButton(), Qt::LeftButton);
    app.app->router().pop();

    QTest::mouseClick(app.home()->logoutButton(), Qt::LeftButton);
    QTRY_COMPARE(app.app->router().location(), QStringLiteral("/login"));
    QCOMPARE(app.app->router().stack().size(), 1);
    QTRY_VERIFY(qobject_cast<LoginScreen *>(app.app->currentPage()));
    QVERIFY(!app.harness.store().values.contains(QString::fromLatin1(storage_keys::accessToken)));
    QVERIFY(!app.harness.store().values.contains(QString::fromLatin1(storage_keys::authUser)));
}

void TestHomeScreen::iconButtonsAreNamedByTheirTooltips()
{
    SignedInApp app(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com")));
    QTRY_VERIFY(app.home());
    HomeScreen *home = app.home();
    QCOMPARE(home->avatarButton()->toolTip(), t("home.profile"));
    QCOMPARE(home->avatarButton()->accessibleName(), t("home.profile"));
    QCOMPARE(home->logoutButton()->toolTip(), t("home.logout"));
    QCOMPARE(home->logoutButton()->accessibleName(), t("home.logout"));
    QCOMPARE(home->logoutButton()->icon(), icons::logout);
}

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
