// The profile screen in the window: its body by the profile state, the rows and their actions,
// the appearance choices, the keyboard, the header's motion and what it repaints.

#include "core/localization/localization_scope.h"
#include "core/platform/plugins.h"
#include "core/storage/token_storage.h"
#include "core/theme/theme_mode.h"
#include "core/theme/theme_scope.h"
#include "core/animation/animation.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/dropdown.h"
#include "core/ui/filled_button.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/modal_overlay.h"
#include "core/ui/pull_to_refresh.h"
#include "core/ui/switch.h"
#include "core/ui/text_button.h"
#include "core/ui/top_bar.h"
#include "crm_app.h"
#include "core/router/app_router.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/home/presentation/avatar_button.h"
#include "features/home/presentation/home_screen.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/presentation/components/profile_section.h"
#include "features/profile/presentation/components/session_list.h"
#include "features/profile/presentation/components/sessions_section.h"
#include "features/profile/presentation/screens/animated_avatar.h"
#include "features/profile/presentation/screens/header_motion.h"
#include "features/profile/presentation/screens/profile_header.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "support/await_task.h"
#include "support/fake_image_picker.h"
#include "support/screen_harness.h"
#include "support/screen_probes.h"
#include "support/stepped_animations.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Response = ScriptedHttpServer::Response;

// Looks the key up in the language in use at the moment of the call, so expected texts must be
// taken after the app has set its language.
QString t(const char *key)
{
    return currentLocalizations().t(QString::fromLatin1(key));
}

// Two devices, one of them the current one. Tests that wait for two rows rely on this count. Some
// tests name a local variable sessions, which hides this function inside them.
Response sessions()
{
    return Response::json(R"([{"id":"c","device":"MacBook Pro","platform":"macos","ip_address":"203.0.113.9",
        "last_seen":"2024-06-15T09:00:00Z","current":true},{"id":"p","device":"Pixel 8","platform":"android",
        "ip_address":"198.51.100.4","last_seen":"2024-06-15T08:00:00Z","current":false}])");
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    // The widget is not owned. Qt removes the event filter by itself when the counter is
    // destroyed.
    void watch(QWidget *w) { w->installEventFilter(this); }
    // A widget that has not painted yet counts as 0.
    int count(QWidget *w) const { return _counts.value(w); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast holds because watch() takes widgets and nothing else. The event is counted
        // before the widget handles it.
        if (event->type() == QEvent::Paint)
            ++_counts[static_cast<QWidget *>(watched)];
        // Returning false passes the event on, so the widget still paints as usual.
        return false;
    }

private:
    QHash<QWidget *, int> _counts;
};

// The window signed in as `user`, on the profile screen (pushed on home).
struct ProfileApp {
    // The order of the members matters: they are destroyed in reverse, so the app goes before the
    // picker and the harness, whose container it was built with.
    ScreenHarness harness;
    std::shared_ptr<FakeImagePicker> picker = std::make_shared<FakeImagePicker>();
    std::unique_ptr<CrmApp> app;

    explicit ProfileApp(const Json &user, QSize size = QSize(900, 800), const QString &language = QStringLiteral("en"),
                        bool open = true)
    {
        // The language and the session go into the store before the app is built, so that it
        // starts in that language and signed in. The answer for the devices is set early too, for
        // the screen to find when it opens.
        harness.store().values.insert(QStringLiteral("locale_code"), language);
        harness.storeSession(user);
        harness.server.setResponse(QStringLiteral("/auth/sessions"), sessions());
        // The picker is shared with the test, which can set chosenPath or fails later and read the
        // recorded calls.
        plugins::registerImagePicker(picker);
        app = std::make_unique<CrmApp>(harness.container());
        app->resize(size);
        app->show();
        app->activateWindow();
        // A wait that runs out just logs a warning and the constructor goes on; the tests check
        // contentShown() or the current page themselves.
        if (!QTest::qWaitForWindowActive(app.get()))
            qWarning("The test window did not become active");
        // Signing in takes a few turns of the event loop. Waiting for "/" makes sure the profile
        // is pushed on top of home, which the tests of leaving depend on.
        if (!QTest::qWaitFor([&] { return app->router().location() == QLatin1String("/"); }))
            qWarning("Not signed in");
        // With open set to false the test can first change the server's answer, or open the
        // profile through a control of the home screen.
        if (open)
            app->router().push(QStringLiteral("/profile"));
    }

    // Null while another page is in front, which is why contentShown() tests the pointer before
    // asking for the body.
    ProfileScreen *screen() const { return qobject_cast<ProfileScreen *>(app->currentPage()); }
    ProfileController &profile() { return harness.container().read(profileControllerProvider); }
    bool contentShown()
    {
        // Runs the event loop until the content is there or the wait times out, and gives false in
        // the second case.
        return QTest::qWaitFor([&] { return screen() && screen()->body() == ProfileScreen::Body::content; });
    }
    // Needs the profile to be the current page, since the host is looked up from that screen.
    MessageBarHost *bars() { return MessageBarHost::of(screen()); }
};

// A row of the profile, found by its name.
ProfileActionTile *tile(QWidget *screen, const char *name)
{
    return probes::named<ProfileActionTile>(screen, name);
}

Json userWith(const QString &fullName, bool twoFactor = false)
{
    Json user = ScreenHarness::userJson(fullName, QStringLiteral("anna@example.com"));
    // Set after userJson() has built the user, so it replaces any value given there.
    user["two_factor_enabled"] = twoFactor;
    return user;
}

} // namespace

// Most tests build their own ProfileApp, so the store, the server and the window start anew; what
// is shared by the whole process, the animations and the theme, is put back by init().
class TestProfileScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Animation::setEnabled(false);
    }

    void init()
    {
        // Repeated before each test: one that switches animations on may stop at a failed check
        // before it switches them off again. With them off, the header's entrance is complete at
        // once.
        Animation::setEnabled(false);
        // appearanceChoices() leaves the app dark, so the light theme is set again here.
        ThemeScope::instance().setTheme(AppTheme::light(), false);
    }

    void showsTheAccount_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("rowShows");  // the name row's subtitle
        QTest::newRow("a name") << "Kovács Anna" << "Kovács Anna";
        // Given as a key and not as text. The test translates entries that start with "profile."
        // once the app runs in its language; the others are compared as they stand.
        QTest::newRow("empty: the placeholder") << "" << "profile.nameEmpty";
        QTest::newRow("only spaces: shown as given") << "   " << "   ";
    }

    void showsTheAccount()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, rowShows);
        ProfileApp app(userWith(fullName));
        QVERIFY(app.contentShown());
        ProfileScreen *screen = app.screen();
        QCOMPARE(screen->findChild<TopBar *>()->title(), t("profile.title"));
        QCOMPARE(tile(screen, "nameTile")->title(), t("profile.name"));
        QCOMPARE(tile(screen, "nameTile")->subtitle(),
                 std::optional<QString>(rowShows.startsWith(QLatin1String("profile.")) ? t(qPrintable(rowShows)) : rowShows));
        QCOMPARE(tile(screen, "emailTile")->subtitle(), std::optional<QString>(QStringLiteral("anna@example.com")));
        // The header trims: blanks read as the example name.
        const QString headerName = fullName.trimmed().isEmpty() ? t("profile.exampleName") : fullName;
        QCOMPARE(probes::named(screen, "profileHeader")->accessibleName(), headerName);
        QVERIFY(probes::named(screen, "profileHeader")->accessibleDescription().contains(
            currentLocalizations().format(QStringLiteral("profile.memberSince"), {{QStringLiteral("year"), 2024}})));

        QCOMPARE(tile(screen, "passwordTile")->subtitle(), std::optional<QString>(t("profile.changePasswordHint")));
        QCOMPARE(tile(screen, "twoFactorTile")->subtitle(), std::optional<QString>(t("profile.disabled")));
        QCOMPARE(tile(screen, "twoFactorTile")->icon(), icons::security);
        // The row itself does nothing when activated: the switch inside it is the control, and it
        // is also the one that Tab visits.
        QVERIFY(!tile(screen, "twoFactorTile")->hasAction());
        QVERIFY(!probes::named<Switch>(screen, "twoFactorSwitch")->value());
        QCOMPARE(tile(screen, "signOutTile")->title(), t("home.logout"));
        QVERIFY(tile(screen, "signOutTile")->isDestructive());
        QCOMPARE(tile(screen, "signOutTile")->subtitle(), std::nullopt);
        // The devices come with a request of their own, so they may appear after the rest of the
        // content.
        QTRY_COMPARE(screen->findChild<SessionsSection *>()->list()->rows().size(), 2);
    }

    void keepsItsColumnAt720()
    {
        // Far wider than the column, so that its limit and its centring can show.
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")), QSize(1800, 800));
        QVERIFY(app.contentShown());
        QWidget *column = app.screen()->findChild<QWidget *>(QStringLiteral("profileColumn"));
        QVERIFY(column);
        QTRY_COMPARE(column->width(), 720);
        const QRect inWindow(column->mapTo(app.app.get(), QPoint(0, 0)), column->size());
        // The column spans x 540 to 1259 in a window 1800 wide, so its centre is 899 against 900.
        // A scroll bar moves it left by half its own width, which the 8 pixels allow for.
        QVERIFY(qAbs(inWindow.center().x() - app.app->width() / 2) <= 8);  // centred (a scroll bar aside)
        // Padded 16 at the sides: the header's card starts 16 in.
        QCOMPARE(probes::named(app.screen(), "profileHeader")->mapTo(column, QPoint(0, 0)).x(), 16);
        // Sixteen on each side leaves 688 for the card.
        QCOMPARE(probes::named(app.screen(), "profileHeader")->width(), 720 - 32);
    }

    void errorViewAndRetry()
    {
        // No user known from sign-in and the server refusing: the error view with its message.
        ScreenHarness harness;
        // There is no CrmApp in this test to read the stored language, so it is set directly.
        ScreenHarness::useLanguage(QStringLiteral("en"));
        // The sign-in check must be over before the screen is built, so that there is no user to
        // show in place of the error. The 503 is set after it for the same reason: it is meant for
        // the profile's own request.
        QVERIFY(harness.waitForStatus(AuthStatus::unauthenticated));
        harness.server.setResponse(QStringLiteral("/auth/autologin"), Response::json(R"({"detail":"Karbantartás."})", 503));
        // Declared after the harness, so the screen is destroyed while the container still exists.
        ProfileScreen screen(harness.container());
        screen.resize(600, 700);
        screen.show();
        QTRY_COMPARE(screen.body(), ProfileScreen::Body::error);
        QCOMPARE(probes::named<Label>(&screen, "errorMessage")->text(), QStringLiteral("Karbantartás."));
        QCOMPARE(probes::named<FilledButton>(&screen, "retryButton")->text(), t("common.retry"));

        // A failed retry keeps the error view with the new message; an error of another kind
        // reads "profile.loadError".
        harness.server.setResponse(QStringLiteral("/auth/autologin"), Response::json(R"("not a user")"));
        QTest::mouseClick(probes::named<FilledButton>(&screen, "retryButton"), Qt::LeftButton);
        // Waits on the text and not on the body, because the error view is already showing from
        // the first failure. The answer is valid JSON but no user, so it carries no message of its
        // own.
        QTRY_COMPARE(probes::named<Label>(&screen, "errorMessage")->text(), t("profile.loadError"));
        QCOMPARE(screen.body(), ProfileScreen::Body::error);

        // F5 on the error view retries too; a good answer shows the content.
        harness.server.setResponse(QStringLiteral("/auth/autologin"),
                                   Response::json(json::serialize(userWith(QStringLiteral("Kovács Anna")))));
        screen.setFocus();
        QTest::keyClick(&screen, Qt::Key_F5);
        QTRY_COMPARE(screen.body(), ProfileScreen::Body::content);
        QCOMPARE(tile(&screen, "nameTile")->subtitle(), std::optional<QString>(QStringLiteral("Kovács Anna")));
    }

    void opensWithTheSignedInUserWhenTheServerIsGone()
    {
        // Held back with open set to false: sign-in must succeed first, and the 503 must be in
        // place before the screen sends its request.
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")), QSize(900, 800), QStringLiteral("en"), false);
        app.harness.server.setResponse(QStringLiteral("/auth/autologin"), Response::json(R"({"detail":"x"})", 503));
        app.app->router().push(QStringLiteral("/profile"));
        QVERIFY(app.contentShown());
        // The content is there before the answer comes. Checking the body again after loading has
        // ended shows that the failure did not replace it.
        QTRY_VERIFY(!app.profile().state().isLoading());
        QCOMPARE(app.screen()->body(), ProfileScreen::Body::content);
    }

    void refreshKeepsTheContentAndAFailureShowsTheError_data()
    {
        QTest::addColumn<int>("how");  // 0: F5, 1: Ctrl+R, 2: a pull
        QTest::newRow("F5") << 0;
        QTest::newRow("Ctrl+R") << 1;
        QTest::newRow("a pull") << 2;
    }

    void refreshKeepsTheContentAndAFailureShowsTheError()
    {
        QFETCH(int, how);
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")));
        QVERIFY(app.contentShown());
        // Waits for the first load to end, so that the loading seen below belongs to the refresh.
        QTRY_VERIFY(!app.profile().state().isLoading());
        ProfileScreen *screen = app.screen();
        // Held: the content stays and the indicator spins until the answer comes.
        app.harness.server.setResponse(QStringLiteral("/auth/autologin"), Response::never());
        // The keys are sent to a row inside the content, so they have to work from there and not
        // just on the screen itself.
        tile(screen, "nameTile")->setFocus(Qt::TabFocusReason);
        if (how == 0)
            QTest::keyClick(tile(screen, "nameTile"), Qt::Key_F5);
        else if (how == 1)
            QTest::keyClick(tile(screen, "nameTile"), Qt::Key_R, Qt::ControlModifier);
        else
            screen->findChild<PullToRefresh *>()->refresh();
        // The answer is held back for good, so this test covers the waiting state; the next one
        // covers a refresh that fails.
        QTRY_VERIFY(app.profile().state().isLoading());
        QVERIFY(screen->findChild<PullToRefresh *>()->isRefreshing());
        QVERIFY(screen->findChild<PullToRefresh *>()->indicatorShown());
        QCOMPARE(screen->body(), ProfileScreen::Body::content);
    }

    void aFailedRefreshShowsTheErrorView()
    {
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")));
        QVERIFY(app.contentShown());
        QTRY_VERIFY(!app.profile().state().isLoading());
        app.harness.server.setResponse(QStringLiteral("/auth/autologin"), Response::json(R"({"detail":"Leállás."})", 503));
        app.screen()->refresh();
        // Unlike a failed load on opening, a failed refresh replaces the content, although a user
        // is already known.
        QTRY_COMPARE(app.screen()->body(), ProfileScreen::Body::error);
        QCOMPARE(probes::named<Label>(app.screen(), "errorMessage")->text(), QStringLiteral("Leállás."));
        // The indicator must stop on a failure too, or it would go on spinning behind the error
        // view.
        QTRY_VERIFY(!app.screen()->findChild<PullToRefresh *>()->isRefreshing());
    }

    void twoFactorSwitchMovesOnlyWithTheProfile()
    {
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")));
        QVERIFY(app.contentShown());
        Switch *control = probes::named<Switch>(app.screen(), "twoFactorSwitch");
        QCOMPARE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name), t("profile.twoFactor"));
        // The setup dialog ends without true (the placeholder cancels): nothing moves, no message.
        QTest::mouseClick(control, Qt::LeftButton);
        // The click asks for a change and does not make one: the switch shows what the profile
        // says.
        QVERIFY(!control->value());
        QCOMPARE(app.bars()->currentText(), QString());

        // The profile says two-factor is on: the switch, the icon and the subtitle follow.
        app.harness.server.setResponse(QStringLiteral("/auth/autologin"),
                                       Response::json(json::serialize(userWith(QStringLiteral("Kovács Anna"), true))));
        // Runs the event loop until the refresh is done, so the checks after it need no waiting of
        // their own.
        QVERIFY_OK(awaitTask(app.profile().refresh()));
        QVERIFY(control->value());
        QCOMPARE(tile(app.screen(), "twoFactorTile")->icon(), icons::verifiedUser);
        QCOMPARE(tile(app.screen(), "twoFactorTile")->subtitle(), std::optional<QString>(t("profile.enabled")));
    }

    void aConfirmationReplacesTheBarShowing()
    {
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")));
        QVERIFY(app.contentShown());
        ProfileScreen *screen = app.screen();
        // A sheet closed without saving says nothing.
        QTest::mouseClick(tile(screen, "nameTile"), Qt::LeftButton);
        QWidget *sheet = nullptr;
        // The assignment is inside the condition, so the sheet is looked up again at each try
        // until it appears. The inner parentheses mark it as intended.
        QTRY_VERIFY((sheet = probes::named(app.app.get(), "EditNameSheet")));
        auto *name = probes::named<AuthTextField>(sheet, "NameField");
        QTest::keyClick(name->lineEdit(), Qt::Key_Escape);
        // Waits until the sheet is gone; otherwise the search further down could find the old one.
        QTRY_VERIFY(!probes::named(app.app.get(), "EditNameSheet"));
        QCOMPARE(app.bars()->currentText(), QString());

        // A saved name: its confirmation replaces the bar showing instead of queueing behind it.
        app.bars()->enqueue(QStringLiteral("an earlier bar"));
        QCOMPARE(app.bars()->currentText(), QStringLiteral("an earlier bar"));
        app.harness.server.setResponse(QStringLiteral("/users/me"),
                                       Response::json(json::serialize(userWith(QStringLiteral("Nagy Péter")))));
        QTest::keyClick(tile(screen, "nameTile"), Qt::Key_Return);
        // Opening again makes a new sheet, so both the sheet and its field are looked up afresh
        // instead of using the earlier pointers.
        QTRY_VERIFY((sheet = probes::named(app.app.get(), "EditNameSheet")));
        name = probes::named<AuthTextField>(sheet, "NameField");
        name->setText(QStringLiteral("Nagy Péter"));
        QTest::keyClick(name->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(app.bars()->currentText(), t("profile.nameUpdated"));
        // An empty queue shows that the confirmation took the place of the earlier bar; a queued
        // one would still be waiting here.
        QVERIFY(app.bars()->queued().isEmpty());
        QCOMPARE(tile(screen, "nameTile")->subtitle(), std::optional<QString>(QStringLiteral("Nagy Péter")));

        // A failed pick queues behind the bar showing instead.
        app.picker->fails = true;
        QTest::keyClick(probes::named(screen, "profileAvatar"), Qt::Key_Return);
        // The opposite rule: the message waits in the queue and the confirmation stays in view.
        QTRY_COMPARE(app.bars()->queued(), QStringList{t("profile.imageLoadError")});
        QCOMPARE(app.bars()->currentText(), t("profile.nameUpdated"));
    }

    void pickingFromTheHeader()
    {
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")));
        QVERIFY(app.contentShown());
        ProfileScreen *screen = app.screen();
        // Home is the bottom page and stays alive under the profile, so its avatar can be checked
        // while the profile is in front.
        auto *home = qobject_cast<HomeScreen *>(app.app->pages().constFirst());
        QVERIFY(home);
        QTemporaryDir dir;

        // A text file named .png: the message, and nothing stored or shown.
        QFile text(dir.filePath(QStringLiteral("photo.png")));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a picture") > 0);
        // Closed before the pick, so that the bytes are on the disk when the file is read.
        text.close();
        app.picker->chosenPath = text.fileName();
        QTest::keyClick(probes::named(screen, "profileAvatar"), Qt::Key_Return);
        QTRY_COMPARE(app.bars()->currentText(), t("profile.imageLoadError"));
        // Checked after the message has appeared, when the pick is finished: a refused file must
        // leave neither a stored value nor a picture.
        QVERIFY(!app.harness.store().values.contains(QString::fromLatin1(storage_keys::avatarImage)));
        QVERIFY(!home->avatarButton()->showsPicture());

        // A real picture: stored small, and the home screen's avatar shows it too.
        QImage big(1200, 800, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        const QString photo = dir.filePath(QStringLiteral("big.png"));
        QVERIFY(big.save(photo));
        app.picker->chosenPath = photo;
        QTest::mouseClick(probes::named(screen, "profileAvatar"), Qt::LeftButton);
        // The store is read once, right after this wait, so the picture must already be stored by
        // the time the home button shows it.
        QTRY_VERIFY(home->avatarButton()->showsPicture());
        const QString stored = app.harness.store().values.value(QString::fromLatin1(storage_keys::avatarImage));
        // The value is the Base64 text of an encoded image, so it is decoded in two steps to learn
        // its size.
        const QSize kept = QImage::fromData(QByteArray::fromBase64(stored.toLatin1())).size();
        QCOMPARE(kept.width(), 400);
        // The shape is kept: 1200 by 800 scaled to a width of 400 gives a height of 266.7, so 266
        // to 268 is accepted to allow for rounding.
        QVERIFY(qAbs(kept.height() - 267) <= 1);
        // Shown no larger than the button's circle needs: the kept picture is not held decoded.
        QVERIFY(home->avatarButton()->picture().height() <= 2 * AvatarButton::kRadius * qGuiApp->devicePixelRatio() + 1);
    }

    void appearanceChoices()
    {
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")));
        QVERIFY(app.contentShown());
        ProfileScreen *screen = app.screen();
        // A class template cannot carry Q_OBJECT, so the control is found by its plain base class
        // and then cast. The cast is not checked at run time: its type must match the one the
        // screen creates.
        auto *theme = static_cast<Dropdown<ThemeMode> *>(probes::named<DropdownBase>(screen, "themeDropdown"));
        auto *language = static_cast<Dropdown<QString> *>(probes::named<DropdownBase>(screen, "languageDropdown"));

        // System first, then light, dark; the stored preference is none: system.
        QCOMPARE(theme->labels(), (QStringList{t("theme.device"), t("theme.light"), t("theme.dark")}));
        QCOMPARE(theme->value(), std::optional<ThemeMode>(ThemeMode::system));
        QCOMPARE(tile(screen, "themeTile")->subtitle(), std::optional<QString>(t("theme.systemMode")));
        QCOMPARE(tile(screen, "themeTile")->icon(), icons::devices);
        QCOMPARE(language->labels(), (QStringList{t("language.device"), QStringLiteral("Magyar"), QStringLiteral("English")}));
        // The store was given "en" by ProfileApp, so the choice starts on English and not on the
        // device's language.
        QCOMPARE(language->value(), std::optional<QString>(QStringLiteral("en")));
        QCOMPARE(tile(screen, "languageTile")->subtitle(), std::optional<QString>(QStringLiteral("English")));

        // Dark, from the keyboard: down twice from system.
        theme->setFocus(Qt::TabFocusReason);
        QTest::keyClick(theme, Qt::Key_Space);
        // The keys go to whatever has the focus, asked for anew each time, because the open menu
        // takes it from the dropdown. From system at index 0, two steps down reach dark at index
        // 2.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(theme->value(), std::optional<ThemeMode>(ThemeMode::dark));
        QCOMPARE(tile(screen, "themeTile")->icon(), icons::darkMode);
        QCOMPARE(tile(screen, "themeTile")->subtitle(), std::optional<QString>(t("theme.darkMode")));
        // Saving may finish after the control has changed, hence the wait here but not for the
        // row's icon and subtitle.
        QTRY_COMPARE(app.harness.store().values.value(QStringLiteral("theme_mode")), QStringLiteral("dark"));
        QTRY_VERIFY(app.app->darkTheme());

        // The device's language: the stored code goes, the row reads "language.device".
        language->setFocus(Qt::TabFocusReason);
        QTest::keyClick(language, Qt::Key_Down, Qt::AltModifier);
        // Home jumps to the first entry, the device's language, whichever entry was selected
        // before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!app.harness.store().values.contains(QStringLiteral("locale_code")));
        // The control holds "system" for this choice, while the store holds no entry at all.
        QCOMPARE(language->value(), std::optional<QString>(QStringLiteral("system")));
        QTRY_COMPARE(tile(screen, "languageTile")->subtitle(), std::optional<QString>(t("language.device")));

        // Magyar: the screen follows the catalogue.
        language->openMenu();
        // One step down from the device's language, which the steps above have selected; changing
        // them changes where this lands.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(app.harness.store().values.value(QStringLiteral("locale_code")), QStringLiteral("hu"));
        // Compared with the literal Hungarian title: t() follows the language in use, so it could
        // not show that the language has changed.
        QTRY_COMPARE(screen->findChild<TopBar *>()->title(), QStringLiteral("Profil"));
    }

    void signOutLeavesWithoutNavigating()
    {
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")));
        QVERIFY(app.contentShown());
        QTest::keyClick(tile(app.screen(), "signOutTile"), Qt::Key_Space);
        // The test asks for no navigation: the end of the session alone has to bring the login
        // page.
        QTRY_COMPARE(app.app->router().location(), QStringLiteral("/login"));
        // Home and the profile have left the stack, so going back from the login page cannot reach
        // them.
        QCOMPARE(app.app->router().stack().size(), 1);
        QVERIFY(!app.harness.store().values.contains(QString::fromLatin1(storage_keys::accessToken)));
    }

    void tabVisitsTheControlsInReadingOrder()
    {
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")), QSize(900, 700));
        QVERIFY(app.contentShown());
        ProfileScreen *screen = app.screen();
        SessionsSection *sessions = screen->findChild<SessionsSection *>();
        // The devices must be listed before the walk starts, as the expected order includes their
        // list and the button that revokes the others.
        QTRY_COMPARE(sessions->list()->rows().size(), 2);

        QWidget *back = screen->findChild<TopBar *>()->backButton();
        // Rows that hold a control of their own are not stops: the switch and the two dropdowns
        // stand for them. The list of devices is one stop, however many rows it has.
        const QList<QWidget *> expected{back,
                                        probes::named(screen, "profileAvatar"),
                                        tile(screen, "nameTile"),
                                        tile(screen, "emailTile"),
                                        tile(screen, "passwordTile"),
                                        probes::named(screen, "twoFactorSwitch"),
                                        sessions->refreshButton(),
                                        sessions->list(),
                                        sessions->revokeOthersButton(),
                                        probes::named(screen, "themeDropdown"),
                                        probes::named(screen, "languageDropdown"),
                                        tile(screen, "signOutTile")};
        back->setFocus(Qt::TabFocusReason);
        // Starts with the widget that really has the focus, so a back control that refused it
        // would show up as a mismatch.
        QList<QWidget *> visited{QApplication::focusWidget()};
        // Eleven presses of Tab join the twelve stops. Each goes to the current focus widget, as a
        // real key would.
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        // Comparing the whole list catches a missing stop, an extra one and a swapped pair alike.
        QCOMPARE(visited, expected);
        // Each one has a name for assistive technology.
        for (QWidget *w : expected) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            // The class name is the message, since the loop alone would not tell which control
            // lacks a name.
            QVERIFY2(iface && !iface->text(QAccessible::Name).isEmpty(), w->metaObject()->className());
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(tile(screen, "nameTile"))->role(), QAccessible::Button);
        QCOMPARE(QAccessible::queryAccessibleInterface(probes::named(screen, "profileAvatar"))->role(), QAccessible::Button);

        // Enter on the avatar opens the picker; a cancelled pick says nothing.
        probes::named(screen, "profileAvatar")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(probes::named(screen, "profileAvatar"), Qt::Key_Space);
        // No path is set on the picker in this test, and no message follows.
        QTRY_COMPARE(app.picker->calls.size(), 1);
        QCOMPARE(app.picker->calls[0].source, ImageSource::gallery);
        QCOMPARE(app.bars()->currentText(), QString());

        // Escape returns home.
        QTest::keyClick(tile(screen, "nameTile"), Qt::Key_Escape);
        QTRY_COMPARE(app.app->router().location(), QStringLiteral("/"));
    }

    // The keys of the screen: Back (Alt+Left) leaves as the back control does, also from inside
    // the scrolling content; F5 refreshes the profile and the devices. The controls that have
    // keys name them in their tooltips, in both languages; their accessible names stay plain.
    void keysAndTheTooltipsThatNameThem_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("backTooltip");
        QTest::addColumn<QString>("refreshTooltip");
        // Written out rather than looked up, so the names of the keys are checked in both
        // catalogues.
        QTest::newRow("en") << "en" << "Back (Alt+Left)" << "Refresh (F5)";
        QTest::newRow("hu") << "hu" << "Vissza (Alt+Bal)" << "Frissítés (F5)";
    }

    void keysAndTheTooltipsThatNameThem()
    {
        QFETCH(QString, language);
        QFETCH(QString, backTooltip);
        QFETCH(QString, refreshTooltip);
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")), QSize(900, 800), language);
        QVERIFY(app.contentShown());
        ProfileScreen *screen = app.screen();
        SessionsSection *sessions = screen->findChild<SessionsSection *>();
        QTRY_COMPARE(sessions->list()->rows().size(), 2);
        // Both first requests must be over before the counts are taken below, or a late one would
        // be mistaken for the refresh.
        QTRY_VERIFY(!app.profile().state().isLoading());
        IconButton *back = screen->findChild<TopBar *>()->backButton();
        IconButton *refresh = sessions->refreshButton();
        QCOMPARE(back->toolTip(), backTooltip);
        QCOMPARE(refresh->toolTip(), refreshTooltip);
        QCOMPARE(QAccessible::queryAccessibleInterface(refresh)->text(QAccessible::Name), t("sessions.refresh"));

        // Sign-in and opening the screen have already sent requests, so the counts are compared
        // with these and not with zero: one press of F5 must add exactly one to each.
        const qsizetype listed = app.harness.server.requestsTo(QStringLiteral("/auth/sessions")).size();
        const qsizetype loaded = app.harness.server.requestsTo(QStringLiteral("/auth/autologin")).size();
        tile(screen, "nameTile")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile(screen, "nameTile"), Qt::Key_F5);
        QTRY_COMPARE(app.harness.server.requestsTo(QStringLiteral("/auth/sessions")).size(), listed + 1);
        QTRY_COMPARE(app.harness.server.requestsTo(QStringLiteral("/auth/autologin")).size(), loaded + 1);
        // Lets the refresh end before the screen is left.
        QTRY_VERIFY(!screen->findChild<PullToRefresh *>()->isRefreshing());

        QTest::keyClick(tile(screen, "nameTile"), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(app.app->router().location(), QStringLiteral("/"));
    }

    // Leaving the profile (Alt+Left, Escape, the back control) puts the focus back on the home
    // screen's control that opened it, not on the page as a whole.
    void leavingGivesTheFocusBackToWhatOpenedTheProfile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Alt+Left") << "Alt+Left";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("back control") << "back";
    }

    void leavingGivesTheFocusBackToWhatOpenedTheProfile()
    {
        QFETCH(QString, how);
        // The profile is not pushed by the helper here: it has to be opened by the avatar button,
        // so that there is an opener to return to.
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")), QSize(900, 800), QStringLiteral("en"), false);
        HomeScreen *home = nullptr;
        QTRY_VERIFY((home = qobject_cast<HomeScreen *>(app.app->currentPage())));
        AvatarButton *opener = home->avatarButton();
        QVERIFY(opener);
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Space);
        QVERIFY(app.contentShown());
        ProfileScreen *screen = app.screen();
        // Moves the focus well away from the opener first, so that finding it there afterwards
        // means that it was put back.
        tile(screen, "nameTile")->setFocus(Qt::TabFocusReason);
        if (how == QLatin1String("Alt+Left"))
            QTest::keyClick(tile(screen, "nameTile"), Qt::Key_Left, Qt::AltModifier);
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(tile(screen, "nameTile"), Qt::Key_Escape);
        else
            QTest::keyClick(screen->findChild<TopBar *>()->backButton(), Qt::Key_Space);
        QTRY_COMPARE(app.app->currentPage(), home);
        // Checked without waiting: the focus must be back as soon as home is the current page.
        QCOMPARE(QApplication::focusWidget(), opener);
    }

    // When a sheet or a dialog closes, the focus is back on the control that opened it.
    void focusReturnsToTheOpener_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("name row, sheet dismissed with Escape") << "name";
        QTest::newRow("password row, sheet dismissed with Escape") << "password";
        QTest::newRow("two-factor switch, dialog cancelled") << "switch";
    }

    void focusReturnsToTheOpener()
    {
        QFETCH(QString, opener);
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")));
        QVERIFY(app.contentShown());
        ProfileScreen *screen = app.screen();
        QWidget *control = opener == QLatin1String("name")       ? static_cast<QWidget *>(tile(screen, "nameTile"))
                           : opener == QLatin1String("password") ? static_cast<QWidget *>(tile(screen, "passwordTile"))
                                                                 : probes::named(screen, "twoFactorSwitch");
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Space);
        // A QPointer turns null when the overlay is deleted, so the wait below ends once the
        // overlay is really gone and not merely hidden.
        QPointer<ModalOverlay> overlay;
        QTRY_VERIFY((overlay = app.app->findChild<ModalOverlay *>()));
        // The focus must have moved into the panel before the next key. Sent any earlier, Escape
        // would reach the screen behind, where it leaves the profile.
        QTRY_VERIFY(overlay->panel()->isAncestorOf(QApplication::focusWidget()));
        if (opener == QLatin1String("switch")) {
            // No set-up answer here: the failure view offers cancel, which has the focus.
            auto *cancel = overlay->findChild<TextButton *>(QStringLiteral("CancelButton"));
            // The button gets the focus after the set-up request has failed, which takes a moment.
            QTRY_COMPARE(QApplication::focusWidget(), cancel);
            QTest::keyClick(cancel, Qt::Key_Space);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        QTRY_VERIFY(!overlay);
        QCOMPARE(QApplication::focusWidget(), control);
    }

    void headerMotion()
    {
        using namespace profile_header;
        QCOMPARE(entranceProgress(0), 0.0);
        QCOMPARE(entranceProgress(kEntranceMs), 1.0);
        // Ease-out cubic: half the time, seven eighths of the way.
        QCOMPARE(entranceProgress(kEntranceMs / 2.0), 0.875);
        // Times outside the entrance are clamped: before the start it reads 0, long after the end
        // it reads 1.
        QCOMPARE(entranceProgress(-10), 0.0);
        QCOMPARE(entranceProgress(10000), 1.0);

        // The band: outside on the right at the start, centred at 0.77 s, outside on the left from
        // 1.54 s to the end of the cycle.
        QCOMPARE(shimmerShift(0), 1.0);
        // Compared by difference, because QCOMPARE allows a relative error for doubles, which
        // leaves no room next to zero.
        QVERIFY(qAbs(shimmerShift(770.0 / kShimmerMs)) < 1e-9);
        QCOMPARE(shimmerShift(1540.0 / kShimmerMs), -1.0);
        // shimmerShift() takes a fraction of the cycle. At 0.9 the band has long passed and rests
        // outside on the left.
        QCOMPARE(shimmerShift(0.9), -1.0);
        const QRectF card(0, 0, 600, 120);
        double peakX = -1, peak = 0;
        // Tries each whole x on the card and keeps the most opaque. With the strict comparison the
        // first of equal values wins, and peakX stays -1 if the band is nowhere to be seen.
        for (int x = 0; x <= 600; ++x) {
            const double alpha = bandColorAt(x, shimmerShift(770.0 / kShimmerMs), card).alphaF();
            if (alpha > peak) {
                peak = alpha;
                peakX = x;
            }
        }
        // The middle of a card 600 wide, since the shift is 0 at this moment.
        QCOMPARE(peakX, 300.0);
        QVERIFY(qAbs(peak - 0.22) < 0.01);
        for (int x : {0, 150, 300, 450, 600})
            QCOMPARE(bandColorAt(x, shimmerShift(0), card).alpha(), 0);
        // The shift is a share of the card's width: a quarter of 600 moves the gradient by 150.
        QCOMPARE(slideGradient(0.25, card), QTransform::fromTranslate(150, 0));
        // Painted only while some of the band is on the card.
        QVERIFY(bandOnCard(0) && bandOnCard(0.6) && bandOnCard(-0.6));
        // The band leaves the card somewhere between a shift of 0.6 and 0.7, the same on both
        // sides.
        QVERIFY(!bandOnCard(1) && !bandOnCard(-1) && !bandOnCard(0.7) && !bandOnCard(-0.7));

        // The pulse: eased there and back.
        QCOMPARE(pulse(0), 0.0);
        QCOMPARE(pulse(1), 1.0);
        QVERIFY(qAbs(pulse(0.5) - 0.5) < 1e-6);
    }

    // The header's entrance plays at each appearance: also when the content comes back after a
    // failed refresh and a good retry; a window restored from minimised just shows it.
    void theHeaderEntersAgainAfterTheErrorView()
    {
        using profile_header::kEntranceMs;
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")));
        QVERIFY(app.contentShown());
        QTRY_VERIFY(!app.profile().state().isLoading());
        ProfileScreen *screen = app.screen();
        auto *header = probes::named<ProfileHeader>(screen, "profileHeader");
        // Animations are off at this point, so the first entrance is already complete.
        QCOMPARE(header->entrance(), 1.0);
        app.harness.server.setResponse(QStringLiteral("/auth/autologin"), Response::json(R"({"detail":"Leállás."})", 503));
        screen->refresh();
        QTRY_COMPARE(screen->body(), ProfileScreen::Body::error);

        // From here on time moves by step() alone. It is created once the error view is up, so the
        // entrance to be measured is the one after the retry.
        SteppedAnimations clock;
        app.harness.server.setResponse(QStringLiteral("/auth/autologin"),
                                       Response::json(json::serialize(userWith(QStringLiteral("Kovács Anna")))));
        QTest::mouseClick(probes::named<FilledButton>(screen, "retryButton"), Qt::LeftButton);
        QTRY_COMPARE(screen->body(), ProfileScreen::Body::content);
        // Nothing has been stepped yet, so the header must stand at the very start of its
        // entrance.
        QCOMPARE(header->entrance(), 0.0);
        clock.step(kEntranceMs / 2);
        QCOMPARE(header->entrance(), 0.875);
        // Goes half an entrance past the end, where the value has to stay at 1.
        clock.step(kEntranceMs);
        QCOMPARE(header->entrance(), 1.0);

        app.app->setWindowState(Qt::WindowMinimized);
        QCoreApplication::processEvents();
        app.app->setWindowState(Qt::WindowNoState);
        clock.step(16);
        // A replayed entrance would be near its start 16 ms after the window came back.
        QCOMPARE(header->entrance(), 1.0);
    }

    // The slow pulse is shown in steps: a frame that would show the same step repaints nothing,
    // and no frame skips a step, so every step of the way there and back is shown.
    void theAvatarPulsesInSteps()
    {
        using profile_header::kPulseMs;
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")));
        QVERIFY(app.contentShown());
        ProfileScreen *screen = app.screen();
        QTRY_VERIFY(!app.profile().state().isLoading());
        auto *avatar = probes::named<AnimatedAvatar>(screen, "profileAvatar");
        SteppedAnimations clock;
        // Hide and show again so the loops start with animations on.
        screen->hide();
        screen->show();
        clock.step(16);
        PaintCounter paints;
        // Watched from here, after the screen was shown again, so the paints of its appearance are
        // left out of the count.
        paints.watch(avatar);

        constexpr int kFrameMs = 16;
        // One pulse there and one back, in frames of 16 ms.
        constexpr int kFrames = 2 * kPulseMs / kFrameMs;
        double last = avatar->pulseValue();
        QSet<int> shown;
        for (int i = 0; i < kFrames; ++i) {
            clock.step(kFrameMs);
            const double value = avatar->pulseValue();
            const double steps = value * AnimatedAvatar::kPulseSteps;
            // The value must sit exactly on a step: times the number of steps it is a whole
            // number.
            QCOMPARE(steps, std::round(steps));
            // Two frames may differ by one step at most, so none is jumped over; the tiny
            // allowance is for rounding. The message gives the number of the frame.
            QVERIFY2(std::abs(value - last) <= 1.0 / AnimatedAvatar::kPulseSteps + 1e-9, qPrintable(QString::number(i)));
            shown.insert(int(std::round(steps)));
            last = value;
        }
        // Both ends count, so there is one value more than there are steps: four steps would give
        // the five values 0 to 4.
        QCOMPARE(shown.size(), AnimatedAvatar::kPulseSteps + 1);
        // A repaint per step there and back, and where the shimmer's band crosses the avatar:
        // well under one per frame.
        QVERIFY2(paints.count(avatar) < kFrames * 2 / 3, qPrintable(QString::number(paints.count(avatar))));
    }

    void onlyTheHeaderRepaintsWhileItAnimates()
    {
        ProfileApp app(userWith(QStringLiteral("Kovács Anna")));
        QVERIFY(app.contentShown());
        ProfileScreen *screen = app.screen();
        // The devices must be in place first: rows arriving later would repaint their section and
        // spoil the count.
        QTRY_COMPARE(screen->findChild<SessionsSection *>()->list()->rows().size(), 2);
        QCoreApplication::processEvents();

        PaintCounter paints;
        QWidget *header = probes::named(screen, "profileHeader");
        const auto sections = screen->findChildren<ProfileSection *>();
        // Guards the loops below, which would prove nothing if no section were found.
        QVERIFY(sections.size() >= 5);
        paints.watch(header);
        paints.watch(probes::named(screen, "profileAvatar"));
        for (ProfileSection *s : sections)
            paints.watch(s);

        // Hide and show again so the loops start with animations on.
        Animation::setEnabled(true);
        screen->hide();
        screen->show();
        // Showing paints everything once; from then on, frames repaint the header alone.
        QTRY_VERIFY(paints.count(probes::named(screen, "profileAvatar")) >= 3);
        // A snapshot for each section, because the first showing has painted them a number of
        // times that does not matter here.
        QHash<QWidget *, int> settled;
        for (ProfileSection *s : sections)
            settled[s] = paints.count(s);
        const int avatarSettled = paints.count(probes::named(screen, "profileAvatar"));
        // Ten more paints of the avatar show that the animation is running while the sections'
        // counts must stand still.
        QTRY_VERIFY(paints.count(probes::named(screen, "profileAvatar")) >= avatarSettled + 10);
        for (ProfileSection *s : sections)
            QCOMPARE(paints.count(s), settled[s]);

        // Minimised: the loops stop. Frames of another animation go by, the header stays still.
        app.app->setWindowState(Qt::WindowMinimized);
        QCoreApplication::processEvents();
        const int before = paints.count(header) + paints.count(probes::named(screen, "profileAvatar"));
        int frames = 0;
        // Shows that frames really go by: without it the counts could match simply because no time
        // has passed. It is declared after the counter it refers to, so it is destroyed first.
        Animation sentinel;
        sentinel.startLoop([&] { ++frames; }, 1000);
        QTRY_VERIFY(frames >= 10);
        QCOMPARE(paints.count(header) + paints.count(probes::named(screen, "profileAvatar")), before);
        app.app->setWindowState(Qt::WindowNoState);
        // init() also does this before the next test; here it stops the loops before the window is
        // taken down.
        Animation::setEnabled(false);
    }
};

// Unlike the guiless variant, this creates the application object that widgets need.
QTEST_MAIN(TestProfileScreen)
#include "tst_profile_screen.moc"
