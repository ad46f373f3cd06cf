// The name, e-mail and password sheets over a window, against a scripted API: the field checks,
// what is sent, failures in the banner, dismissal while a request runs, keyboard and names.

#include "core/localization/localization_scope.h"
#include "core/animation/animation.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "features/auth/application/auth_controller.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/loading_button.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/presentation/components/profile_sheets.h"
#include "support/await_task.h"
#include "support/screen_harness.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

using Response = ScriptedHttpServer::Response;

// Looks the key up in the language current at the time of the call, so an expected text has to be
// built after the last useLanguage(). textsFollowTheLanguage() relies on this to get the Hungarian
// text.
QString t(const QString &key)
{
    return currentLocalizations().t(key);
}

// An expected field error: a catalogue key, or "" for none.
QString fieldError(const QString &key)
{
    // A null QString compares equal to an empty one, so this matches a field without an error,
    // which invalidInputSendsNothing() reads as QString() too.
    if (key.isEmpty())
        return QString();
    // This message has a placeholder for the field's label, and the name field's label is filled
    // in here. The key therefore fits rows for the name sheet; another field would need its own
    // label.
    if (key == QLatin1String("validators.required"))
        return currentLocalizations().format(key, {{QStringLiteral("label"), t(QStringLiteral("auth.nameFieldLabel"))}});
    return t(key);
}

// Reads one string member of a JSON request body. A body that does not parse, a missing member and
// a member that is not a string all give an empty string, so a comparison with a non-empty text
// fails in each of these cases.
QString member(const ScriptedHttpServer::Request &request, const char *name)
{
    const Json body = json::parse(request.body).value_or(Json());
    return body.contains(name) && body[name].is_string() ? json::toQString(body[name].get<std::string>()) : QString();
}

// Ties the short name used in the data rows to the object names the sheet is found by and the path
// it sends to. The order of fields is also the order of the texts and errors in the rows, so the
// two must change together.
struct SheetKind {
    QString objectName;
    QString path;
    QStringList fields;  // object names, top to bottom
};

// A name other than "name" or "email" means the password sheet, here and in SheetHost::open(). A
// misspelt name in a row would therefore test that sheet without a warning.
SheetKind sheetKind(const QString &which)
{
    if (which == QLatin1String("name"))
        return {QStringLiteral("EditNameSheet"), QStringLiteral("/users/me"), {QStringLiteral("NameField")}};
    if (which == QLatin1String("email"))
        return {QStringLiteral("ChangeEmailSheet"), QStringLiteral("/auth/change-email"),
                {QStringLiteral("NewEmailField"), QStringLiteral("CurrentPasswordField")}};
    return {QStringLiteral("ChangePasswordSheet"), QStringLiteral("/auth/change-password"),
            {QStringLiteral("CurrentPasswordField"), QStringLiteral("NewPasswordField"),
             QStringLiteral("ConfirmPasswordField")}};
}

// The blanks around the name matter: nameSheetSavesTheTrimmedName() checks that the sheet shows
// the stored name untouched and trims just what it sends.
const QString currentName = QStringLiteral("  Kovács Anna ");
const QString currentEmail = QStringLiteral("anna@example.com");

// The e-mail address is the same for each user built here, so answers that carry different names
// still describe the same account.
Json userNamed(const QString &name)
{
    return ScreenHarness::userJson(name, currentEmail);
}

// A signed-in registry and a window to open the sheets over.
struct SheetHost {
    // Declared before the window, so it is destroyed after it. The sheets are children of the
    // window and go while the container they were opened with still exists.
    ScreenHarness harness;
    QWidget window;

    // The order counts: the language first, then the stored session, sign-in, the profile and last
    // the window. A wait that runs out only warns and the test goes on, so look for these warnings
    // first when many checks fail at once.
    SheetHost()
    {
        ScreenHarness::useLanguage(QStringLiteral("en"));
        harness.storeSession(userNamed(currentName));
        if (!harness.waitForStatus(AuthStatus::authenticated))
            qWarning("The session check did not sign the test user in");
        // The profile screen offers its sheets once it shows the user. An initial load still on
        // its way would end after a sheet's change and put the old record back (the last to
        // finish wins).
        if (!QTest::qWaitFor([this] { return !profile().state().isLoading(); }))
            qWarning("The profile did not load");
        // The height is part of the tests: a sheet must have room to grow with its error messages
        // without scrolling, and the click at y = 5 must land above the panel.
        window.resize(900, 800);
        window.show();
        // Without an active window QApplication::focusWidget() is null, and the checks on focus
        // and Tab order depend on it.
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("The test window did not become active");
    }

    // The tests look for the sheet's fields straight after this call, so the sheet must exist
    // before the task first suspends. The caller keeps the task and awaits it: true means the
    // change was made, no value means the sheet was dismissed.
    QCoro::Task<std::optional<bool>> open(const QString &which)
    {
        // The name and e-mail sheets get the current value: the first shows it in its field, the
        // second compares the new address with it. The password sheet needs neither.
        if (which == QLatin1String("name"))
            return showEditNameSheet(&window, harness.container(), currentName);
        if (which == QLatin1String("email"))
            return showChangeEmailSheet(&window, harness.container(), currentEmail);
        return showChangePasswordSheet(&window, harness.container());
    }

    // Null while the sheet is not open, which is how the tests see that it has gone. fields(),
    // button() and banner() use the result directly, so call them only while the sheet exists.
    QWidget *sheet(const QString &which) const { return window.findChild<QWidget *>(sheetKind(which).objectName); }
    // Gives one entry for each name in SheetKind::fields, in that order. A name that is not found
    // leaves a null entry and does not shift the others.
    QList<AuthTextField *> fields(const QString &which) const
    {
        QList<AuthTextField *> out;
        for (const QString &name : sheetKind(which).fields)
            out.append(sheet(which)->findChild<AuthTextField *>(name));
        return out;
    }
    // The search starts at the sheet and not at the window, as the three sheets share the object
    // name "SubmitButton".
    LoadingButton *button(const QString &which) const
    {
        return sheet(which)->findChild<LoadingButton *>(QStringLiteral("SubmitButton"));
    }
    // The banner's text, or nothing while it is hidden.
    std::optional<QString> banner(const QString &which) const
    {
        QWidget *box = sheet(which)->findChild<QWidget *>(QStringLiteral("ErrorBanner"));
        // isVisibleTo() asks whether the box would show if the sheet did, so the result does not
        // depend on the sheet or window being on screen. A visible banner with no text gives an
        // empty string, which differs from no value.
        if (!box || !box->isVisibleTo(sheet(which)))
            return std::nullopt;
        return box->findChild<QLabel *>(QStringLiteral("ErrorBannerMessage"))->text();
    }
    ProfileController &profile() { return harness.container().read(profileControllerProvider); }
    // The user the profile holds, or an empty one while it holds none.
    User profileUser()
    {
        // The pointer leads into the controller's state, so a copy is returned. QTRY_COMPARE can
        // then call this again and again while the state changes.
        const User *user = profile().state().valueOrNull();
        return user ? *user : User();
    }
};

// Replaces the text of each field. A list shorter than the fields leaves the rest empty, since
// value() gives an empty string past the end.
void fill(const QList<AuthTextField *> &fields, const QStringList &texts)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        fields[i]->setText(texts.value(i));
}

} // namespace

// Each test, and each row of a test with data, builds its own SheetHost, so request counts and
// profile changes do not carry over. Qt Test runs a slot once for each row of the slot with the
// same name and the ending _data.
class TestProfileSheets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void nameSheetSavesTheTrimmedName();
    void invalidInputSendsNothing_data();
    void invalidInputSendsNothing();
    void sendsWhatWasTyped_data();
    void sendsWhatWasTyped();
    void failureThenRetry_data();
    void failureThenRetry();
    void dismissedWhileTheRequestRuns_data();
    void dismissedWhileTheRequestRuns();
    void enterTwiceSendsTwoRequests();
    void keyboardAndNames_data();
    void keyboardAndNames();
    void textsFollowTheLanguage();
};

void TestProfileSheets::initTestCase()
{
    // Holds for the whole run, as Qt Test calls this slot once before the first test. The tests
    // click and type right after open(), without waiting for a sheet to slide in.
    Animation::setEnabled(false);
}

void TestProfileSheets::nameSheetSavesTheTrimmedName()
{
    SheetHost host;
    host.harness.server.setResponse(QStringLiteral("/users/me"), Response::json(json::serialize(userNamed("Nagy Péter"))));
    auto result = host.open(QStringLiteral("name"));
    AuthTextField *name = host.fields(QStringLiteral("name")).value(0);
    QVERIFY(name);
    // It opens with the name as it is, blanks included, and without an error.
    QCOMPARE(name->text(), currentName);
    QVERIFY(!host.banner(QStringLiteral("name")));
    QVERIFY(!host.button(QStringLiteral("name"))->isLoading());

    name->setText(QStringLiteral("   Nagy Péter  "));
    QTest::keyClick(name->lineEdit(), Qt::Key_Return);
    // Checked before the answer is awaited: Return must start the request and mark the button busy
    // within the key event itself.
    QVERIFY(host.button(QStringLiteral("name"))->isLoading());
    const auto outcome = awaitTask(std::move(result));
    QVERIFY_OK(outcome);
    // Two levels are checked. The outer result says that the task finished, the inner optional is
    // the sheet's own answer, where true differs from both false and no value.
    QCOMPARE(*outcome, std::optional<bool>(true));

    const auto requests = host.harness.server.requestsTo(QStringLiteral("/users/me"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("PATCH"));
    // Three blanks before and two after the name were typed, and none of them may reach the
    // server.
    QCOMPARE(member(requests[0], "full_name"), QStringLiteral("Nagy Péter"));
    // The profile and the signed-in user both have the new name; the sheet is gone.
    QCOMPARE(host.profileUser().fullName, QStringLiteral("Nagy Péter"));
    QCOMPARE(host.harness.auth().state().user()->fullName, QStringLiteral("Nagy Péter"));
    QTRY_VERIFY(!host.sheet(QStringLiteral("name")));
}

void TestProfileSheets::invalidInputSendsNothing_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("errors");  // per field: a key, or "" for none
    QTest::addColumn<QString>("bannerKey");
    QTest::addColumn<QStringList>("valid");   // texts that then go through

    // Three blanks are trimmed to nothing, so they count as a missing name.
    QTest::newRow("name of blanks") << "name" << QStringList{"   "} << QStringList{"validators.required"} << ""
                                    << QStringList{"Anna"};
    QTest::newRow("same address in another case")
        << "email" << QStringList{"  ANNA@Example.com ", "Password1"} << QStringList{"", ""}
        << "sheets.emailAlreadyCurrent" << QStringList{"anna.new@example.com", "Password1"};
    // The same-address check runs only after the field checks have passed.
    QTest::newRow("same address, short password")
        << "email" << QStringList{"anna@example.com", "Short12"} << QStringList{"", "validators.passwordLength"} << ""
        << QStringList{"anna.new@example.com", "Password1"};
    // The domain has no dot, which is enough to refuse the address. The password is valid, so its
    // field must stay without an error.
    QTest::newRow("invalid address") << "email" << QStringList{"anna@example", "Password1"}
                                     << QStringList{"validators.emailInvalid", ""} << ""
                                     << QStringList{"anna.new@example.com", "Password1"};
    // "Short12" has seven characters and is refused, "Password1" has nine and passes. The length
    // rule covers the current password too, not just the new one.
    QTest::newRow("short current password")
        << "password" << QStringList{"Short12", "NewPassword1", "NewPassword1"}
        << QStringList{"validators.passwordLength", "", ""} << ""
        << QStringList{"Password1", "NewPassword1", "NewPassword1"};
    // The two differ only in the case of the first letter, so the comparison must be
    // case-sensitive. The error belongs to the repetition, not to the new password.
    QTest::newRow("repetition differs") << "password" << QStringList{"Password1", "NewPassword1", "newPassword1"}
                                        << QStringList{"", "", "validators.passwordMismatch"} << ""
                                        << QStringList{"Password1", "NewPassword1", "NewPassword1"};
    // The third field expects no error: an empty repetition equals the empty new password, so
    // there is no mismatch to report.
    QTest::newRow("all empty") << "password" << QStringList{"", "", ""}
                               << QStringList{"validators.passwordRequired", "validators.passwordRequired", ""} << ""
                               << QStringList{"Password1", "NewPassword1", "NewPassword1"};
}

// Submits twice in the same sheet, first with refused texts and then with valid ones, so it also
// shows that a refusal leaves the sheet usable.
void TestProfileSheets::invalidInputSendsNothing()
{
    QFETCH(QString, which);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, errors);
    QFETCH(QString, bannerKey);
    QFETCH(QStringList, valid);

    SheetHost host;
    const SheetKind kind = sheetKind(which);
    // The answer is ready before the first click. A request sent by mistake would thus succeed and
    // show up in the final count as a second one.
    host.harness.server.setResponse(kind.path, Response::json(json::serialize(userNamed("Anna"))));
    auto result = host.open(which);
    const auto fields = host.fields(which);
    fill(fields, texts);
    QTest::mouseClick(host.button(which), Qt::LeftButton);

    // Goes through all the fields, so an error under a field that should have none fails the test
    // as well.
    for (qsizetype i = 0; i < fields.size(); ++i)
        QCOMPARE(fields[i]->field()->errorText().value_or(QString()), fieldError(errors.value(i)));
    QCOMPARE(host.banner(which), bannerKey.isEmpty() ? std::nullopt : std::optional<QString>(t(bannerKey)));
    // The sheet grows to hold the messages, without a scroll bar (the window has room).
    auto *scroll = host.window.findChild<BottomSheet *>()->findChild<QScrollArea *>();
    // Equal heights mean that the content fits its viewport exactly. The layout may need a turn of
    // the event loop after the messages appear, hence the repeated check.
    QTRY_COMPARE(scroll->widget()->height(), scroll->viewport()->height());
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
    // The call never started: the button never went busy, the sheet stays with what was typed.
    QVERIFY(!host.button(which)->isLoading());
    QCOMPARE(fields.last()->text(), texts.last());

    // Valid texts then go through: one request in all, and a new submit clears the banner.
    fill(fields, valid);
    QTest::mouseClick(host.button(which), Qt::LeftButton);
    QVERIFY(!host.banner(which));
    const auto outcome = awaitTask(std::move(result));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::optional<bool>(true));
    // One request after two clicks proves that the refused submit sent nothing.
    QCOMPARE(host.harness.server.requestsTo(kind.path).size(), 1);
}

void TestProfileSheets::sendsWhatWasTyped_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("body");  // member, value, member, value ...

    // The address trimmed but not lower-cased; the password exactly as typed.
    QTest::newRow("e-mail") << "email" << QStringList{" \tNew.Address@Example.COM  ", " pass word 1 "}
                            << QStringList{"new_email", "New.Address@Example.COM", "current_password", " pass word 1 "};
    // A new password equal to the current one is the server's business.
    QTest::newRow("same password") << "password" << QStringList{" Password1", " Password1", " Password1"}
                                   << QStringList{"current_password", " Password1", "new_password", " Password1"};
}

void TestProfileSheets::sendsWhatWasTyped()
{
    QFETCH(QString, which);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, body);

    SheetHost host;
    const SheetKind kind = sheetKind(which);
    // The answer carries no user, so success of these two sheets must not depend on finding one in
    // it.
    host.harness.server.setResponse(kind.path, Response::json(R"({"detail":"ok"})"));
    auto result = host.open(which);
    fill(host.fields(which), texts);
    QTest::mouseClick(host.button(which), Qt::LeftButton);
    const auto outcome = awaitTask(std::move(result));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::optional<bool>(true));

    const auto requests = host.harness.server.requestsTo(kind.path);
    QCOMPARE(requests.size(), 1);
    // Steps through pairs: four entries give i = 0 and i = 2, and an odd entry at the end would be
    // skipped. The Latin-1 copy of the name lives until member() has returned.
    for (qsizetype i = 0; i + 1 < body.size(); i += 2)
        QCOMPARE(member(requests[0], body[i].toLatin1().constData()), body[i + 1]);
    // An e-mail change leaves the address shown as it was.
    QTRY_VERIFY(host.profile().state().hasValue());
    // The wait above is needed because profileUser() gives an empty user while the profile holds
    // none, and its address would not match.
    QCOMPARE(host.profileUser().email, currentEmail);
}

void TestProfileSheets::failureThenRetry_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("valid");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");  // the banner: a message, or a catalogue key

    // The server's messages are in Hungarian while the sheets run in English, so a match shows
    // that the banner repeats the answer and not a text of its own.
    QTest::newRow("name refused") << "name" << QStringList{"Anna"} << 422
                                  << QByteArray(R"({"message":"A név túl hosszú."})") << "A név túl hosszú.";
    // An answer of the wrong shape is no ApiException: the sheet's own text.
    QTest::newRow("name, malformed answer") << "name" << QStringList{"Anna"} << 200 << QByteArray("[1, 2]")
                                            << "sheets.nameSaveError";
    QTest::newRow("e-mail refused") << "email" << QStringList{"anna.new@example.com", "Password1"} << 400
                                    << QByteArray(R"({"message":"Hibás jelszó."})") << "Hibás jelszó.";
    QTest::newRow("password refused") << "password" << QStringList{"Password1", "NewPassword1", "NewPassword1"} << 400
                                      << QByteArray(R"({"message":"Hibás jelenlegi jelszó."})")
                                      << "Hibás jelenlegi jelszó.";
}

// Fails once, then succeeds in the same sheet with the same texts. The one task from open() spans
// both attempts, so a failure must not complete it.
void TestProfileSheets::failureThenRetry()
{
    QFETCH(QString, which);
    QFETCH(QStringList, valid);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);

    SheetHost host;
    const SheetKind kind = sheetKind(which);
    host.harness.server.setResponse(kind.path, Response::json(answer, status));
    auto result = host.open(which);
    const auto fields = host.fields(which);
    fill(fields, valid);
    LoadingButton *button = host.button(which);
    QTest::mouseClick(button, Qt::LeftButton);

    // The prefix tells a catalogue key from a literal message, so a row's server message must not
    // begin with "sheets.".
    const QString shown = expected.startsWith(QLatin1String("sheets.")) ? t(expected) : expected;
    QTRY_COMPARE(host.banner(which), std::optional<QString>(shown));
    // The button has to be idle again here, as the retry below clicks it and a busy button is
    // disabled.
    QVERIFY(!button->isLoading());
    // The sheet stays open with everything as typed.
    for (qsizetype i = 0; i < fields.size(); ++i)
        QCOMPARE(fields[i]->text(), valid[i]);

    // The next attempt clears the banner while its request runs.
    host.harness.server.setResponse(kind.path, Response::json(json::serialize(userNamed("Anna"))));
    // Both starting values are the opposite of what is expected, so the checks also fail if the
    // handler below never runs.
    std::optional<QString> bannerDuringRetry = QStringLiteral("not seen");
    bool busyDuringRetry = false;
    // Connected after the first failure, so it sees the retry alone. It takes its readings when
    // the server gets the request, which is before the sheet can have the answer.
    connect(&host.harness.server, &ScriptedHttpServer::requestReceived, &host.window, [&] {
        bannerDuringRetry = host.banner(which);
        busyDuringRetry = button->isLoading();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    const auto outcome = awaitTask(std::move(result));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::optional<bool>(true));
    QCOMPARE(bannerDuringRetry, std::nullopt);
    QVERIFY(busyDuringRetry);
    // The refused attempt and the retry, one request each.
    QCOMPARE(host.harness.server.requestsTo(kind.path).size(), 2);
}

void TestProfileSheets::dismissedWhileTheRequestRuns_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("click outside") << "outside";
    QTest::newRow("dragged down") << "drag";
}

// Leaving the sheet must not cancel a change already sent. The dismissal happens inside the
// server's signal, so the request is certain to have arrived and its answer is still to come.
void TestProfileSheets::dismissedWhileTheRequestRuns()
{
    QFETCH(QString, how);
    SheetHost host;
    host.harness.server.setResponse(QStringLiteral("/users/me"), Response::json(json::serialize(userNamed("Nagy Péter"))));
    auto result = host.open(QStringLiteral("name"));
    // Becomes null by itself when the sheet is deleted, so the last check can watch this very
    // widget.
    QPointer<QWidget> sheet = host.sheet(QStringLiteral("name"));
    auto *overlay = host.window.findChild<BottomSheet *>();
    QVERIFY(overlay);
    AuthTextField *name = host.fields(QStringLiteral("name")).value(0);
    name->setText(QStringLiteral("Nagy Péter"));

    // The user leaves the sheet once the request is on its way, before its answer.
    connect(&host.harness.server, &ScriptedHttpServer::requestReceived, &host.window,
            [&](const ScriptedHttpServer::Request &request) {
                // Requests to other paths raise the same signal and must not dismiss the sheet
                // before the save is on its way.
                if (request.path != QLatin1String("/users/me"))
                    return;
                if (how == QLatin1String("escape")) {
                    QTest::keyClick(name->lineEdit(), Qt::Key_Escape);
                } else if (how == QLatin1String("outside")) {
                    // The overlay covers the area around the panel. A point 5 pixels below its top
                    // edge, in the middle, lies outside the panel at the bottom.
                    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(overlay->width() / 2, 5));
                } else {
                    QWidget *panel = overlay->panel();
                    // The drag starts 8 pixels below the panel's top edge and goes down by the
                    // panel's full height: with a height of 300 it would run from y = 8 to y =
                    // 308.
                    const QPoint top(panel->width() / 2, 8);
                    QTest::mousePress(panel, Qt::LeftButton, {}, top);
                    // Built by hand so that it reports the left button as held down and no button
                    // as its cause, which is how Qt describes a drag.
                    QMouseEvent move(QEvent::MouseMove, QPointF(top + QPoint(0, panel->height())),
                                     panel->mapToGlobal(QPointF(top + QPoint(0, panel->height()))), Qt::NoButton,
                                     Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(panel, &move);
                    QTest::mouseRelease(panel, Qt::LeftButton, {}, top + QPoint(0, panel->height()));
                }
            });
    QTest::mouseClick(host.button(QStringLiteral("name")), Qt::LeftButton);

    const auto outcome = awaitTask(std::move(result));
    QVERIFY_OK(outcome);
    // The dismissal decides the result, not the request: the save succeeds, yet the caller gets no
    // value.
    QCOMPARE(*outcome, std::nullopt);
    // The change still reaches the profile and the signed-in user; the sheet is gone.
    QTRY_COMPARE(host.profileUser().fullName, QStringLiteral("Nagy Péter"));
    QCOMPARE(host.harness.auth().state().user()->fullName, QStringLiteral("Nagy Péter"));
    QTRY_VERIFY(sheet.isNull());
}

void TestProfileSheets::enterTwiceSendsTwoRequests()
{
    SheetHost host;
    host.harness.server.setResponse(QStringLiteral("/auth/change-password"), Response::json(R"({"detail":"ok"})"));
    auto result = host.open(QStringLiteral("password"));
    const auto fields = host.fields(QStringLiteral("password"));
    fill(fields, {QStringLiteral("Password1"), QStringLiteral("NewPassword1"), QStringLiteral("NewPassword1")});
    QLineEdit *last = fields.last()->lineEdit();
    last->setFocus();
    // While busy only the button is disabled: the field still takes Enter.
    QTest::keyClick(last, Qt::Key_Return);
    QVERIFY(host.button(QStringLiteral("password"))->isLoading());
    QVERIFY(last->isEnabled());
    // Sent without waiting for the first answer, so the sheet is still open and busy.
    QTest::keyClick(last, Qt::Key_Return);

    const auto outcome = awaitTask(std::move(result));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::optional<bool>(true));
    // The sheet's task can end with the first answer while the second request is still under way,
    // so the count is polled.
    QTRY_COMPARE(host.harness.server.requestsTo(QStringLiteral("/auth/change-password")).size(), 2);
}

void TestProfileSheets::keyboardAndNames_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("buttonKey");
    QTest::newRow("name") << "name" << "sheets.editNameTitle" << QStringList{"auth.fullName"} << "common.save";
    QTest::newRow("email") << "email" << "sheets.editEmailTitle"
                           << QStringList{"sheets.newEmail", "sheets.currentPassword"} << "sheets.sendConfirmation";
    QTest::newRow("password") << "password" << "profile.changePassword"
                              << QStringList{"sheets.currentPassword", "sheets.newPassword", "sheets.confirmNewPassword"}
                              << "profile.changePassword";
}

// No answer is scripted for the sheet's path, since nothing is submitted. The order of keys
// matters: the walk with Tab starts from the field that has focus on opening and ends there again.
void TestProfileSheets::keyboardAndNames()
{
    QFETCH(QString, which);
    QFETCH(QString, title);
    QFETCH(QStringList, labels);
    QFETCH(QString, buttonKey);

    SheetHost host;
    auto result = host.open(which);
    QWidget *sheet = host.sheet(which);
    const auto fields = host.fields(which);
    // The dialog role and the title belong to the overlay around the sheet, not to the sheet
    // widget, so the overlay is looked up first.
    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(ModalOverlay::of(sheet));
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(dialog->text(QAccessible::Name), t(title));
    // Focus starts in the first field.
    QCOMPARE(QApplication::focusWidget(), fields.first()->lineEdit());

    // Tab walks the fields (and their visibility toggles) to the button and round again.
    QList<QWidget *> expected;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QCOMPARE(QAccessible::queryAccessibleInterface(fields[i]->lineEdit())->text(QAccessible::Name), t(labels[i]));
        QVERIFY(fields[i]->autofillHints().isEmpty());
        expected << fields[i]->lineEdit();
        // A field without a toggle returns null here and adds a single stop to the expected order.
        if (IconButton *toggle = fields[i]->visibilityToggle())
            expected << toggle;
    }
    expected << host.button(which);
    QList<QWidget *> visited{QApplication::focusWidget()};
    // The longest round is seven stops, three fields with a toggle each and the button, so 12
    // steps suffice. If focus never comes back, the loop still ends, with 13 entries that cannot
    // match.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Stops before adding the first widget again, so the list holds one round exactly.
        if (QApplication::focusWidget() == visited.first())
            break;
        visited << QApplication::focusWidget();
    }
    QCOMPARE(visited, expected);
    QCOMPARE(QAccessible::queryAccessibleInterface(host.button(which))->text(QAccessible::Name), t(buttonKey));

    // Escape dismisses it with nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    const auto outcome = awaitTask(std::move(result));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::nullopt);
}

void TestProfileSheets::textsFollowTheLanguage()
{
    SheetHost host;
    auto result = host.open(QStringLiteral("email"));
    const auto fields = host.fields(QStringLiteral("email"));
    fields.first()->setText(QStringLiteral("typed@example.com"));
    // Kept to prove that the text really changes: a catalogue with the same text in both languages
    // would let the comparison with t() pass without any update.
    const QString english = host.button(QStringLiteral("email"))->text();
    ScreenHarness::useLanguage(QStringLiteral("hu"));
    QCOMPARE(host.button(QStringLiteral("email"))->text(), t(QStringLiteral("sheets.sendConfirmation")));
    QVERIFY(host.button(QStringLiteral("email"))->text() != english);
    QCOMPARE(fields.first()->caption()->text(), t(QStringLiteral("sheets.newEmail")));
    // A change of language replaces captions and button texts but must leave the user's input
    // alone.
    QCOMPARE(fields.first()->text(), QStringLiteral("typed@example.com"));
    // The language is set through a static call and not through this host, so it is put back
    // before the test ends.
    ScreenHarness::useLanguage(QStringLiteral("en"));
    QTest::keyClick(fields.first()->lineEdit(), Qt::Key_Escape);
    // Awaited so that the sheet's task has finished before the host is destroyed. The result
    // itself is checked by the tests on dismissal.
    QVERIFY_OK(awaitTask(std::move(result)));
}

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestProfileSheets)
#include "tst_profile_sheets.moc"
