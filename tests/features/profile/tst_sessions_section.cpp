// The signed-in devices section: its icon and last-seen tables, its states, revoking one device
// and all the others (one request per press while it runs), the keyboard, and what assistive
// technology sees.

#include "core/localization/localization_scope.h"
#include "core/theme/theme_scope.h"
#include "core/animation/animation.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/modal_overlay.h"
#include "core/ui/text_button.h"
#include "features/profile/application/sessions_controller.h"
#include "features/profile/presentation/components/session_labels.h"
#include "features/profile/presentation/components/session_list.h"
#include "features/profile/presentation/components/sessions_section.h"
#include "support/announced_focus.h"
#include "support/await_task.h"
#include "support/screen_harness.h"

#include <QAccessible>
#include <QVBoxLayout>
#include <QtTest>

namespace {

using Response = ScriptedHttpServer::Response;

// The fixed clock of every age in these tests: SectionWindow hands it to the section and the label
// tests pass it on directly. It is in local time, while the default last_seen in session() is in
// UTC, so the age of a default session shifts with the time zone of the machine. Compute such an
// age rather than writing it out.
const QDateTime kNow(QDate(2024, 6, 15), QTime(12, 0, 0));

// Builds one entry of the server's answer. The address is the same for every session, and
// theFocusedRevokeButtonIsTheFocusedObject spells it out again for the row's description, so
// change the two together.
Json session(const QString &id, const QString &device, const QString &platform, bool current,
             const QString &lastSeen = QStringLiteral("2024-06-15T09:00:00Z"))
{
    Json s = Json::object();
    s["id"] = json::toStd(id);
    s["device"] = json::toStd(device);
    s["platform"] = json::toStd(platform);
    s["ip_address"] = "203.0.113.9";
    s["last_seen"] = json::toStd(lastSeen);
    s["current"] = current;
    return s;
}

Response list(const QList<Json> &sessions)
{
    // Starting from an explicit array makes an empty list go out as an empty array, not as null,
    // which is what the "empty list" state needs.
    Json array = Json::array();
    for (const Json &s : sessions)
        array.push_back(s);
    return Response::json(json::serialize(array));
}

// Looks the key up at the moment of the call, so the expected text follows the language then in
// use. Call it after useLanguage, not before.
QString t(const char *key)
{
    return currentLocalizations().t(QString::fromLatin1(key));
}

// A signed-in window holding only the sessions section, with the server's list given.
struct SectionWindow {
    // Members are destroyed in reverse order, so the window and the section inside it go before
    // the harness, whose container the section was given. Keep the harness first.
    ScreenHarness harness;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window through the Qt parent, so it is never deleted here.
    SessionsSection *section = nullptr;

    // The order matters: language, stored session and the scripted list come first, then the wait
    // for sign-in, and only then the section, so that its first load meets the given answer. A
    // failed step only warns, and the test goes on to fail at its own checks.
    explicit SectionWindow(const Response &sessions, int width = 520)
    {
        // Each window starts in English. A test that needs another language has to switch after
        // building the window, as theFocusedRevokeButtonIsTheFocusedObject does.
        ScreenHarness::useLanguage(QStringLiteral("en"));
        harness.storeSession(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com")));
        harness.server.setResponse(QStringLiteral("/auth/sessions"), sessions);
        if (!harness.waitForStatus(AuthStatus::authenticated))
            qWarning("The session check did not sign in");
        auto *column = new QVBoxLayout(window.get());
        // The clock is passed in as a function, so the rows count their ages from kNow and not
        // from the time of the run.
        section = new SessionsSection(harness.container(), window.get(), [] { return kNow; });
        column->addWidget(section);
        column->addStretch(1);
        window->resize(width, 640);
        window->show();
        // QApplication::focusWidget() reports a widget only while its window is active, and the
        // keyboard tests depend on it, so the window is activated and waited for.
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("The test window did not become active");
    }

    SessionsController &controller() { return harness.container().read(sessionsControllerProvider); }
    // Becomes true for a failed load as well as for a good one, because it only waits for loading
    // to end. It gives false when the wait times out, so wrap it in QVERIFY. It cannot succeed
    // with Response::never().
    bool loaded() { return QTest::qWaitFor([&] { return !controller().state().isLoading(); }); }
    // Counts everything since the harness started, the section's own first load included. For the
    // list's path, take a count before the action and compare with that. The path must match
    // exactly, so a request for one session does not count as one for the list.
    int requests(const QString &method, const QString &path) const
    {
        int n = 0;
        for (const auto &r : harness.server.requests())
            if (r.method == method.toLatin1() && r.path == path)
                ++n;
        return n;
    }
    MessageBarHost *bars() { return MessageBarHost::of(section); }
};

} // namespace

// Lets QtTest keep these types in data columns and read them back with QFETCH. The macro has to
// stand at global scope, ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(Icon)
Q_DECLARE_METATYPE(ScriptedHttpServer::Response)

class TestSessionsSection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this once before the other slots. Without animations a state change does not
    // have to play out before it is checked, and the fixed light theme gives the colour
    // comparisons in states() a known base.
    void initTestCase()
    {
        Animation::setEnabled(false);
        ThemeScope::instance().setTheme(AppTheme::light(), false);
    }

    // QtTest pairs a slot with the one of the same name ending in _data and runs it once per row.
    // The last rows pin the fallback: a name outside the known ones, a different letter case and
    // an empty string all get the general devices icon.
    void iconFor_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<Icon>("icon");
        QTest::newRow("android") << "android" << icons::smartphone;
        QTest::newRow("ios") << "ios" << icons::smartphone;
        QTest::newRow("web") << "web" << icons::publicGlobe;
        QTest::newRow("windows") << "windows" << icons::desktopWindows;
        QTest::newRow("macos") << "macos" << icons::desktopWindows;
        QTest::newRow("linux") << "linux" << icons::desktopWindows;
        QTest::newRow("unknown") << "unknown" << icons::devicesOther;
        QTest::newRow("another name") << "tizen" << icons::devicesOther;
        QTest::newRow("not lower case: exact comparison") << "Linux" << icons::devicesOther;
        QTest::newRow("empty") << "" << icons::devicesOther;
    }

    void iconFor()
    {
        QFETCH(QString, platform);
        QFETCH(Icon, icon);
        QCOMPARE(session_labels::iconFor(platform), icon);
    }

    // The rows sit on both sides of each change of unit: 59 s and 60 s, one second under an hour
    // and the hour, one minute under a day and the day, one hour under 30 days and the 30 days. A
    // changed limit or a rounding up shows here.
    void lastSeenLabel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("secondsAgo");  // before kNow; negative: in the future
        QTest::addColumn<QString>("expected");

        const qint64 minute = 60, hour = 3600, day = 86400;
        // Thirty days before 15 June 2024 is 16 May, so the expected text is "2024. 05. 16.".
        const QString date = kNow.addSecs(-30 * day).date().toString(QStringLiteral("yyyy. MM. dd."));
        for (const char *language : {"hu", "en"}) {
            // The expected value is a small code that lastSeenLabel() turns into text: "now", a
            // unit and a count such as "hours 23", or the finished date. The translation cannot be
            // made here, because the language is set only when the row runs.
            const auto row = [&](const char *name, qint64 ago, const QString &expected) {
                QTest::addRow("%s, %s", language, name) << QString::fromLatin1(language) << ago << expected;
            };
            row("59 s", 59, QStringLiteral("now"));
            row("60 s", minute, QStringLiteral("minutes 1"));
            row("59 min 59 s", hour - 1, QStringLiteral("minutes 59"));
            row("1 h", hour, QStringLiteral("hours 1"));
            // 86400 - 60 = 86340 seconds, which is 23.98 hours. The label must cut this down to 23
            // and not round it up to 24.
            row("23 h 59 min", day - minute, QStringLiteral("hours 23"));
            row("24 h", day, QStringLiteral("days 1"));
            // 30 * 86400 - 3600 = 2588400 seconds, or 29.96 days, still shown as 29 days. One hour
            // later the label changes to a date.
            row("29 d 23 h", 30 * day - hour, QStringLiteral("days 29"));
            row("30 d", 30 * day, date);
            // A server clock slightly ahead of this one gives a time in the future, which must
            // read as "now" and not as a negative count.
            row("a few minutes ahead", -5 * minute, QStringLiteral("now"));
        }
    }

    void lastSeenLabel()
    {
        QFETCH(QString, language);
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        ScreenHarness::useLanguage(language);
        const AppLocalizations &l10n = currentLocalizations();
        // The code is taken as the finished text unless one of the checks below replaces it. That
        // is how the date passes through unchanged.
        QString want = expected;
        if (expected == QLatin1String("now"))
            want = l10n.t(QStringLiteral("sessions.now"));
        // For "minutes 59" the unit picks the key sessions.minutesAgo, and the part after the
        // space, 59, becomes the count. A date begins with a digit and matches no unit.
        for (const char *unit : {"minutes", "hours", "days"}) {
            if (expected.startsWith(QLatin1String(unit)))
                want = l10n.format(QStringLiteral("sessions.%1Ago").arg(QLatin1String(unit)),
                                   {{QStringLiteral("count"), expected.section(QLatin1Char(' '), 1).toInt()}});
        }
        // Guards the comparison below: if the count were left out of the pattern on both sides,
        // the two texts would still be equal and the test would pass.
        QVERIFY(!want.contains(QLatin1String("{count}")));
        // Subtracting turns an age into a point in time: 59 gives 59 seconds before kNow, and -300
        // gives five minutes after it.
        QCOMPARE(session_labels::lastSeenLabel(kNow.addSecs(-secondsAgo), l10n, kNow), want);
        // A session without a last-seen time reads as unknown. The check does not depend on the
        // row's age, but it runs in both languages.
        QCOMPARE(session_labels::lastSeenLabel(std::nullopt, l10n, kNow), l10n.t(QStringLiteral("common.unknown")));
    }

    // 5 March is more than 30 days before kNow, so the date form applies. Its one-digit month and
    // day also show that both are padded with a zero.
    void theDateFormIsTheSameInEveryLanguage()
    {
        const QDateTime seen(QDate(2024, 3, 5), QTime(8, 30));
        for (const char *language : {"hu", "en"}) {
            ScreenHarness::useLanguage(QString::fromLatin1(language));
            QCOMPARE(session_labels::lastSeenLabel(seen, currentLocalizations(), kNow), QStringLiteral("2024. 03. 05."));
        }
    }

    // Each row gives the server's answer and all that the section must then show. A message that
    // begins with "sessions." is a catalogue key for states() to translate; any other is compared
    // word for word, as the server's own text.
    void states_data()
    {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("shows");  // "progress", "error", "empty", "rows"
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("revokeButtons");
        QTest::addColumn<bool>("revokeOthers");

        // The request gets no answer, so the section stays in its first load for the whole row.
        QTest::newRow("first load") << Response::never() << "progress" << "" << 0 << 0 << false;
        QTest::newRow("server refusal: its message") << Response::json(R"({"detail":"Nem érhető el."})", 503) << "error"
                                                      << "Nem érhető el." << 0 << 0 << false;
        // The JSON is valid but has the wrong shape, with a number where the sessions should be.
        // It carries no message of the server's, so the section shows its own load error.
        QTest::newRow("malformed answer") << Response::json(R"({"sessions":5})") << "error" << "sessions.loadError" << 0 << 0
                                          << false;
        QTest::newRow("empty list") << list({}) << "empty" << "sessions.empty" << 0 << 0 << false;
        // The current device has no revoke button of its own, so one row goes with no buttons, and
        // with no other device the button for all the others stays hidden.
        QTest::newRow("only this device") << list({session("c", "MacBook Pro", "macos", true)}) << "rows" << "" << 1 << 0
                                          << false;
        // The current device stands in the middle, so the button count is right only if that one
        // row is left out: 3 rows, 2 buttons.
        QTest::newRow("this and two others")
            << list({session("a", "Pixel 8", "android", false), session("c", "MacBook Pro", "macos", true),
                     session("b", "Firefox", "web", false)})
            << "rows" << "" << 3 << 2 << true;
    }

    void states()
    {
        QFETCH(Response, answer);
        QFETCH(QString, shows);
        QFETCH(QString, message);
        QFETCH(int, rows);
        QFETCH(int, revokeButtons);
        QFETCH(bool, revokeOthers);

        SectionWindow w(answer);
        // Waiting in the "progress" case would run into the timeout, since that load never ends.
        if (shows != QLatin1String("progress"))
            QVERIFY(w.loaded());
        SessionsSection *section = w.section;
        QCOMPARE(section->title(), t("sessions.title"));
        QCOMPARE(section->refreshButton()->toolTip(), t("sessions.refresh"));
        QCOMPARE(section->showsProgress(), shows == QLatin1String("progress"));
        const bool messageShown = shows == QLatin1String("error") || shows == QLatin1String("empty");
        QCOMPARE(section->messageLabel()->isVisible(), messageShown);
        if (messageShown) {
            QCOMPARE(section->messageLabel()->text(), message.startsWith(QLatin1String("sessions.")) ? t(qPrintable(message)) : message);
            // The error colour is written out as a number, so a change to it must be repeated
            // here. The colour of the empty text is read from the theme.
            const QColor color = section->messageLabel()->resolvedStyle().color;
            QCOMPARE(color, shows == QLatin1String("error") ? QColor::fromRgb(0xFFE5484D) : appColors().textSecondary);
        }
        QCOMPARE(section->list()->isVisible(), rows > 0);
        QCOMPARE(section->list()->rows().size(), rows);
        // An empty rectangle means that the row has no revoke button. The size check above leaves
        // the slot when it fails, so each index in this loop exists.
        int buttons = 0;
        for (int i = 0; i < rows; ++i)
            buttons += section->list()->revokeRect(i).isEmpty() ? 0 : 1;
        QCOMPARE(buttons, revokeButtons);
        QCOMPARE(section->revokeOthersButton()->isVisible(), revokeOthers);
        // Painted rows: no widget per session.
        QVERIFY(section->list()->findChildren<QWidget *>().isEmpty());
    }

    void aLongNameIsCutAndTheBadgeStays()
    {
        // 49 characters four times make 196, far more than a window 420 wide can show on one line.
        const QString longName = QStringLiteral("A very long device name that cannot possibly fit ").repeated(4);
        SectionWindow w(list({session("c", longName, "linux", true), session("a", longName, "ios", false)}), 420);
        QVERIFY(w.loaded());
        SessionList *rows = w.section->list();
        for (int i = 0; i < 2; ++i) {
            // Both signs are needed: the ellipsis at the end (U+2026) and a text shorter than the
            // name. An ellipsis added to the full name would fail the second check.
            const QString shown = rows->shownDeviceText(i);
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            QVERIFY(shown.size() < longName.size());
        }
        // Row 0 is the current device and must keep its whole badge inside the list however long
        // the name is. Row 1 is another device and has none.
        const QRect badge = rows->badgeRect(0);
        QVERIFY(!badge.isEmpty());
        QVERIFY(rows->rect().contains(badge));
        QVERIFY(rows->badgeRect(1).isEmpty());
        // The revoke button keeps its place at the end of its row.
        QVERIFY(rows->rect().contains(rows->revokeRect(1)));
        // At least 20 pixels stay free at the end of the row, so the long name has not pushed the
        // button to the edge or past it.
        QVERIFY(rows->revokeRect(1).right() <= rows->width() - 20);
    }

    // The reloads column is the number of further list requests expected after the answer: one
    // when the session is gone, none when the server refused and the list is still right.
    void revoke_data()
    {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("reloads");
        QTest::newRow("success: reloaded") << Response::json("{}") << "sessions.revokeSuccess" << 1;
        QTest::newRow("refused: the server's message, no reload")
            << Response::json(R"({"detail":"A munkamenet nem található."})", 404) << "A munkamenet nem található." << 0;
    }

    void revoke()
    {
        QFETCH(Response, answer);
        QFETCH(QString, message);
        QFETCH(int, reloads);
        // The id "a b" holds a space, so it also has to survive the trip through the URL. The
        // scripted path and the counted one both spell it with the space.
        SectionWindow w(list({session("c", "MacBook Pro", "macos", true), session("a b", "Pixel 8", "android", false)}));
        QVERIFY(w.loaded());
        w.harness.server.setResponse(QStringLiteral("/auth/sessions/a b"), answer);
        // A bar already showing: the report queues behind it.
        w.bars()->enqueue(QStringLiteral("earlier"));
        // The first load has already asked for the list, so the reload is measured from this
        // count: with 1 before, a success must end at 2 and a refusal stay at 1.
        const int listed = w.requests(QStringLiteral("GET"), QStringLiteral("/auth/sessions"));

        SessionList *rows = w.section->list();
        // The rows are painted and there is no button widget to click, so the press goes to the
        // list at the centre of the button's rectangle.
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->revokeRect(1).center());
        const QString expected = message.startsWith(QLatin1String("sessions.")) ? t(qPrintable(message)) : message;
        QTRY_COMPARE(w.bars()->queued(), QStringList{expected});
        QCOMPARE(w.bars()->currentText(), QStringLiteral("earlier"));
        QCOMPARE(w.requests(QStringLiteral("DELETE"), QStringLiteral("/auth/sessions/a b")), 1);
        // Compared at once, without a wait: the reload must have reached the server by the time
        // the message is queued.
        QCOMPARE(w.requests(QStringLiteral("GET"), QStringLiteral("/auth/sessions")), listed + reloads);
    }

    void revokeOthers_data()
    {
        QTest::addColumn<QString>("answer");  // "escape", "outside", "cancel", "confirm"
        QTest::newRow("escape") << "escape";
        QTest::newRow("a click outside") << "outside";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("confirm") << "confirm";
    }

    // Opens the confirmation and leaves it in one of four ways. Only the confirm button may send
    // the request; the other three must close the dialog and leave neither a request nor a
    // message.
    void revokeOthers()
    {
        QFETCH(QString, answer);
        SectionWindow w(list({session("c", "MacBook Pro", "macos", true), session("a", "Pixel 8", "android", false)}));
        QVERIFY(w.loaded());
        w.harness.server.setResponse(QStringLiteral("/auth/sessions/revoke-others"), Response::json(R"({"revoked":1})"));

        QTest::mouseClick(w.section->revokeOthersButton(), Qt::LeftButton);
        ModalOverlay *dialog = nullptr;
        QTRY_VERIFY((dialog = w.window->findChild<ModalOverlay *>()));
        QVERIFY(dialog->content()->findChildren<Label *>().size() >= 2);
        // The buttons are told apart by their translated text, so this relies on the two texts
        // being different and on t() using the same language as the dialog.
        const auto buttons = dialog->content()->findChildren<QAbstractButton *>();
        QAbstractButton *cancel = nullptr, *confirm = nullptr;
        for (QAbstractButton *b : buttons) {
            if (b->text() == t("common.cancel"))
                cancel = b;
            else if (b->text() == t("sessions.revoke"))
                confirm = b;
        }
        QVERIFY(cancel && confirm);
        // Escape is sent to whichever widget has the focus, so it closes the dialog only if the
        // dialog took the focus on opening. The outside click lands in the overlay's corner, away
        // from its content.
        if (answer == QLatin1String("escape"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (answer == QLatin1String("outside"))
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        else
            QTest::mouseClick(answer == QLatin1String("cancel") ? cancel : confirm, Qt::LeftButton);
        // findChild also finds hidden widgets, so this waits until the overlay is deleted or taken
        // out of the window, not merely hidden.
        QTRY_VERIFY(!w.window->findChild<ModalOverlay *>());

        if (answer != QLatin1String("confirm")) {
            // Give a wrongly sent request time to arrive: a reload round trip to the server.
            QVERIFY_OK(awaitTask(w.controller().refresh()));
            QCOMPARE(w.requests(QStringLiteral("POST"), QStringLiteral("/auth/sessions/revoke-others")), 0);
            QCOMPARE(w.bars()->currentText(), QString());
            return;
        }
        QTRY_COMPARE(w.bars()->currentText(), t("sessions.revokeOthersSuccess"));
        QCOMPARE(w.requests(QStringLiteral("POST"), QStringLiteral("/auth/sessions/revoke-others")), 1);
    }

    void keyboardAndAssistiveTechnology()
    {
        // With the current device in the middle, the focus must go from row 0 to row 2, because
        // row 1 has no button to stop at.
        SectionWindow w(list({session("a", "Pixel 8", "android", false), session("c", "MacBook Pro", "macos", true),
                              session("b", "Firefox", "web", false)}));
        QVERIFY(w.loaded());
        SessionsSection *section = w.section;
        SessionList *rows = section->list();

        // Tab: refresh, each revoke button in list order, revoke-others; Backtab goes back.
        section->refreshButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(section->refreshButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(rows));
        QCOMPARE(rows->focusedRow(), 0);
        // The list is a single widget with its own mark for the focused button. This Tab moves the
        // mark and keeps the focus in the list; the next one, with no button left, goes on to the
        // following widget.
        QTest::keyClick(rows, Qt::Key_Tab);
        QCOMPARE(rows->focusedRow(), 2);
        QTest::keyClick(rows, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(section->revokeOthersButton()));
        // Coming back from below enters at the last button, not the first and not the one marked
        // at some earlier time by chance: the mark is on row 2.
        QTest::keyClick(section->revokeOthersButton(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(rows));
        QCOMPARE(rows->focusedRow(), 2);

        QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(rows);
        QCOMPARE(listInterface->role(), QAccessible::List);
        QCOMPARE(listInterface->childCount(), 3);
        // Assistive technology sees the list's children as rows, and a row's child 0 as its revoke
        // button. The current device has the badge text in its name and no child.
        QAccessibleInterface *current = listInterface->child(1);
        QCOMPARE(current->role(), QAccessible::ListItem);
        QCOMPARE(current->text(QAccessible::Name), QStringLiteral("MacBook Pro, ") + t("sessions.currentDevice"));
        QCOMPARE(current->childCount(), 0);
        QAccessibleInterface *button = listInterface->child(2)->child(0);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), t("sessions.revoke"));
        // All the revoke buttons have the same name, so the device in the description is what
        // tells them apart.
        QCOMPARE(button->text(QAccessible::Description), QStringLiteral("Firefox"));
        QVERIFY(button->state().focused);
        QCOMPARE(listInterface->focusChild(), button);

        // Enter presses the marked button.
        w.harness.server.setResponse(QStringLiteral("/auth/sessions/b"), Response::json("{}"));
        // The mark is still on row 2 from the Backtab above, so Enter revokes session "b".
        QTest::keyClick(rows, Qt::Key_Return);
        QTRY_COMPARE(w.requests(QStringLiteral("DELETE"), QStringLiteral("/auth/sessions/b")), 1);
        // So does the assistive press.
        w.harness.server.setResponse(QStringLiteral("/auth/sessions/a"), Response::json("{}"));
        // Pressed through its own interface, a button works without having the focus. The scripted
        // list never changes here, so row 0 is still session "a" after the reload that follows the
        // first revoke.
        listInterface->child(0)->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(w.requests(QStringLiteral("DELETE"), QStringLiteral("/auth/sessions/a")), 1);
    }

    // Each row names a way to reach a button and the device it belongs to. Tab from above lands on
    // the first button, Pixel 8; the other three ways end on Firefox, two of them by passing over
    // the current device.
    void theFocusedRevokeButtonIsTheFocusedObject_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("how");  // "tab in", "tab on", "backtab in", "down"
        QTest::addColumn<QString>("device");
        for (const char *language : {"en", "hu"}) {
            QTest::addRow("%s, Tab into the list", language) << QString::fromLatin1(language) << "tab in" << "Pixel 8";
            QTest::addRow("%s, Tab to the next button", language) << QString::fromLatin1(language) << "tab on" << "Firefox";
            QTest::addRow("%s, Backtab into the list", language) << QString::fromLatin1(language) << "backtab in" << "Firefox";
            QTest::addRow("%s, the down arrow", language) << QString::fromLatin1(language) << "down" << "Firefox";
        }
    }

    // A screen reader says which device a revoke button signs out: with the keyboard focus on it,
    // the list's focused object is that button, named by its text and described by the device.
    void theFocusedRevokeButtonIsTheFocusedObject()
    {
        QFETCH(QString, language);
        QFETCH(QString, how);
        QFETCH(QString, device);
        SectionWindow w(list({session("a", "Pixel 8", "android", false), session("c", "MacBook Pro", "macos", true),
                              session("b", "Firefox", "web", false)}));
        QVERIFY(w.loaded());
        // Has to follow the window's construction, which sets English. The texts expected below
        // are then read in the row's language.
        ScreenHarness::useLanguage(language);
        SessionsSection *section = w.section;
        SessionList *rows = section->list();
        if (how == QLatin1String("backtab in")) {
            section->revokeOthersButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(section->revokeOthersButton(), Qt::Key_Backtab);
        } else {
            section->refreshButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(section->refreshButton(), Qt::Key_Tab);
            if (how == QLatin1String("tab on"))
                QTest::keyClick(rows, Qt::Key_Tab);
            else if (how == QLatin1String("down"))
                QTest::keyClick(rows, Qt::Key_Down);
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(rows));
        // Announced last, after the list that Qt says has the focus.
        const announced_focus::Heard button{QAccessible::Button, t("sessions.revoke"), device};
        QTRY_COMPARE(announced_focus::last(), button);

        QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(rows);
        QAccessibleInterface *focused = listInterface->focusChild();
        QVERIFY(focused);
        QCOMPARE(focused->role(), QAccessible::Button);
        QCOMPARE(focused->text(QAccessible::Name), t("sessions.revoke"));
        QCOMPARE(focused->text(QAccessible::Description), device);
        QVERIFY(focused->state().focused);
        // The one focused object: no other button says it has the focus.
        int focusedButtons = 0;
        // The current device's row has no button, so its child(0) is null and the row is skipped.
        for (int i = 0; i < listInterface->childCount(); ++i)
            if (QAccessibleInterface *button = listInterface->child(i)->child(0))
                focusedButtons += button->state().focused ? 1 : 0;
        QCOMPARE(focusedButtons, 1);
        // Its row still reads the device, the address and the last-seen time.
        QAccessibleInterface *row = focused->parent();
        QCOMPARE(row->role(), QAccessible::ListItem);
        // Neither of the devices reached here is the current one, so the name is the device alone,
        // without the badge text.
        QCOMPARE(row->text(QAccessible::Name), device);
        QCOMPARE(row->text(QAccessible::Description),
                 session_labels::detailLine(QStringLiteral("203.0.113.9"),
                                            rows->rows()[listInterface->indexOfChild(row)].lastSeen));
    }

    void aRunningRevokeTakesNoSecondPress_data()
    {
        QTest::addColumn<bool>("allOthers");
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("message");  // a catalogue key, or the server's words
        QTest::newRow("one device, done") << false << Response::json("{}") << "sessions.revokeSuccess";
        QTest::newRow("one device, refused") << false << Response::json(R"({"detail":"Nem sikerült."})", 500)
                                             << QStringLiteral("Nem sikerült.");
        QTest::newRow("all others, done") << true << Response::json(R"({"revoked":1})") << "sessions.revokeOthersSuccess";
        QTest::newRow("all others, refused") << true << Response::json(R"({"detail":"Nem sikerült."})", 500)
                                             << QStringLiteral("Nem sikerült.");
    }

    // A double click sends one request: while it runs the control rests and looks disabled; a
    // failure gives it back for another try.
    void aRunningRevokeTakesNoSecondPress()
    {
        QFETCH(bool, allOthers);
        QFETCH(Response, answer);
        QFETCH(QString, message);
        SectionWindow w(list({session("c", "MacBook Pro", "macos", true), session("a", "Pixel 8", "android", false)}));
        QVERIFY(w.loaded());
        const QString path = allOthers ? QStringLiteral("/auth/sessions/revoke-others") : QStringLiteral("/auth/sessions/a");
        const QString method = allOthers ? QStringLiteral("POST") : QStringLiteral("DELETE");
        // A held request reaches the server and waits there until releaseHeld, so the test decides
        // how long the revoke is running.
        w.harness.server.setResponse(path, Response::held());
        SessionList *rows = w.section->list();
        TextButton *others = w.section->revokeOthersButton();
        // One whole press for either control. For all the others this includes confirming the
        // dialog, if one opens. A failed check inside returns only from the lambda, so the test is
        // marked as failed but carries on.
        const auto press = [&] {
            if (!allOthers) {
                QTest::mouseClick(rows, Qt::LeftButton, {}, rows->revokeRect(1).center());
                return;
            }
            QTest::mouseClick(others, Qt::LeftButton);
            // Only an enabled button opens the confirmation; confirm it.
            if (auto *dialog = w.window->findChild<ModalOverlay *>()) {
                for (QAbstractButton *b : dialog->content()->findChildren<QAbstractButton *>())
                    if (b->text() == t("sessions.revoke"))
                        QTest::mouseClick(b, Qt::LeftButton);
                QTRY_VERIFY(!w.window->findChild<ModalOverlay *>());
            }
        };
        // The signs of a running request differ: the text button takes on the theme's disabled
        // text colour, while the list keeps a state for each row.
        const auto busy = [&] {
            return allOthers ? others->buttonStyle().foreground == currentTheme().textButton.disabledForeground
                             : rows->isRevoking(1);
        };

        press();
        // The second press must come only after the first request has arrived, or it would not be
        // tested against a running one.
        QTRY_COMPARE(w.harness.server.heldCount(path), 1);
        press();
        QVERIFY(!w.window->findChild<ModalOverlay *>());
        // A reload's round trip: time for a wrongly sent second request to arrive.
        QVERIFY_OK(awaitTask(w.controller().refresh()));
        QCOMPARE(w.requests(method, path), 1);
        QVERIFY(busy());
        if (!allOthers)
            QVERIFY(QAccessible::queryAccessibleInterface(rows)->child(1)->child(0)->state().disabled);
        // The keyboard focus stays where the press left it: the pressed control.
        QCOMPARE(QApplication::focusWidget(), allOthers ? static_cast<QWidget *>(others) : rows);

        QCOMPARE(w.harness.server.releaseHeld(path, answer), 1);
        QTRY_COMPARE(w.bars()->currentText(),
                     message.startsWith(QLatin1String("sessions.")) ? t(qPrintable(message)) : message);
        // Checked without a wait: the control must be free again by the time the message appears.
        QVERIFY(!busy());
        QCOMPARE(w.requests(method, path), 1);
        // Replacing the held response with the plain refusal lets the second request be answered
        // at once. The count of 2 is the first request plus this retry.
        if (answer.status != 200) {
            // Given back: the next press sends the request again.
            w.harness.server.setResponse(path, answer);
            press();
            QTRY_COMPARE(w.requests(method, path), 2);
        }
    }

    void theHeadingRefreshes()
    {
        SectionWindow w(list({session("c", "MacBook Pro", "macos", true)}));
        QVERIFY(w.loaded());
        // The new answer is in place before the refresh, so the second row can only come from a
        // new request. It is not the current device, so the button for all the others must appear
        // with it.
        w.harness.server.setResponse(QStringLiteral("/auth/sessions"),
                                     list({session("c", "MacBook Pro", "macos", true), session("n", "New phone", "ios", false)}));
        QTest::keyClick(w.section->refreshButton(), Qt::Key_Space);
        QTRY_COMPARE(w.section->list()->rows().size(), 2);
        QVERIFY(w.section->revokeOthersButton()->isVisible());

        // A failed refresh shows the error in place of the list; the button stays for another try.
        w.harness.server.setResponse(QStringLiteral("/auth/sessions"), Response::json(R"({"detail":"Hiba."})", 500));
        QTest::mouseClick(w.section->refreshButton(), Qt::LeftButton);
        // Waiting for the server's text also waits for the failed request to finish, so the checks
        // below see the final state.
        QTRY_COMPARE(w.section->messageLabel()->text(), QStringLiteral("Hiba."));
        QVERIFY(!w.section->list()->isVisible());
        QVERIFY(w.section->refreshButton()->isEnabled());
    }
};

// Supplies main() with the application object that widgets need. The class with Q_OBJECT is
// defined in this .cpp, so the generated moc code is included after it, where the full class is
// known.
QTEST_MAIN(TestSessionsSection)
#include "tst_sessions_section.moc"
