// The submission scheme shared by the sign-in screens, the profile sheets and the two-factor
// dialogs: the order of its steps, and what a failure or a vanished owner does to them.

#include "core/network/api_exception.h"
#include "core/ui/submit_frame.h"
#include "support/await_task.h"

#include <QtTest>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace {

// Holds a call until the test opens it.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Tests emit this through a queued invocation, so heldCall resumes from the event loop and not
    // inside the emitting statement.
    void opened();
};

// The coroutine owns its copy of outcome, since a reference to a caller's temporary would dangle
// after the suspension. gate and events are plain pointers and must outlive the task. An outcome
// other than "api" or "other" returns 7.
QCoro::Task<int> heldCall(Gate *gate, QString outcome, QStringList *events)
{
    // Logged ahead of the suspension, so its place in the list shows when the call began.
    events->append(QStringLiteral("call"));
    co_await qCoro(gate, &Gate::opened);
    events->append(QStringLiteral("call ended"));
    // This text must come back in the "error: Refused by the server" event.
    if (outcome == QLatin1String("api"))
        throw ApiException(QStringLiteral("Refused by the server"), 400);
    if (outcome == QLatin1String("other"))
        throw std::runtime_error("an answer of the wrong shape");
    co_return 7;
}

// A frame whose every hook records itself.
SubmitFrame recordingFrame(QObject *owner, QStringList *events, bool *shown)
{
    // fallback stays unset, so a test that wants one adds it. The hooks hold the caller's
    // pointers, so events and shown must live until the task has ended.
    SubmitFrame frame;
    frame.owner = owner;
    // Reads through the pointer, so a flip of the flag is seen even after the frame was moved into
    // runSubmit.
    frame.isShown = [shown] { return *shown; };
    frame.validate = [events] {
        events->append(QStringLiteral("validate"));
        return true;
    };
    frame.onStart = [events] { events->append(QStringLiteral("start")); };
    frame.setBusy = [events](bool busy) { events->append(busy ? QStringLiteral("busy") : QStringLiteral("idle")); };
    frame.showError = [events](const QString &message) { events->append(QStringLiteral("error: ") + message); };
    return frame;
}

} // namespace

// The tests share no state. Each declares its events and gate before it starts the task, so they
// are still there whenever the coroutine resumes.
class TestSubmitFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedValidationChangesNothing();
    void outcomes_data();
    void outcomes();
    void ownerDeletedDuringTheCall();
    void voidCallWithoutSuccessAction();
};

// The gate is never opened here: a call started in spite of the failed validation would log "call"
// and then stay suspended.
void TestSubmitFrame::failedValidationChangesNothing()
{
    QObject owner;
    QStringList events;
    bool shown = true;
    SubmitFrame frame = recordingFrame(&owner, &events, &shown);
    // Still records itself, so the expected list proves that validation ran once and that nothing
    // followed.
    frame.validate = [&events] {
        events.append(QStringLiteral("validate"));
        return false;
    };
    Gate gate;
    const auto outcome = awaitTask(runSubmit(
        std::move(frame), [&] { return heldCall(&gate, QStringLiteral("ok"), &events); },
        [&events](int) { events.append(QStringLiteral("success")); }));
    QVERIFY_OK(outcome);
    QCOMPARE(events, QStringList{QStringLiteral("validate")});
}

void TestSubmitFrame::outcomes_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("withFallback");
    QTest::addColumn<bool>("shownAtTheEnd");
    QTest::addColumn<QStringList>("after");  // events once the call has ended
    QTest::addColumn<bool>("propagates");

    const QString ended = QStringLiteral("call ended");
    const QString idle = QStringLiteral("idle");
    // heldCall returns 7, the success action turns it into "success 7", and only then does the
    // busy state end.
    QTest::newRow("success") << "ok" << true << true << QStringList{ended, QStringLiteral("success 7"), idle} << false;
    QTest::newRow("api error") << "api" << false << true
                               << QStringList{ended, QStringLiteral("error: Refused by the server"), idle} << false;
    QTest::newRow("other error, fallback") << "other" << true << true
                                           << QStringList{ended, QStringLiteral("error: Try again"), idle} << false;
    // The exception leaves the task, yet "idle" must still be logged, or the controls would stay
    // busy.
    QTest::newRow("other error, no fallback") << "other" << false << true << QStringList{ended, idle} << true;
    // A dismissed owner drops the outcome; only an unexpected failure still propagates.
    QTest::newRow("success, dismissed") << "ok" << true << false << QStringList{ended} << false;
    QTest::newRow("api error, dismissed") << "api" << true << false << QStringList{ended} << false;
    // With a fallback the failure is swallowed though its text is not shown; the next row differs
    // only in the missing fallback and propagates.
    QTest::newRow("other error, fallback, dismissed") << "other" << true << false << QStringList{ended} << false;
    QTest::newRow("other error, no fallback, dismissed") << "other" << false << false << QStringList{ended} << true;
}

void TestSubmitFrame::outcomes()
{
    QFETCH(QString, result);
    QFETCH(bool, withFallback);
    QFETCH(bool, shownAtTheEnd);
    QFETCH(QStringList, after);
    QFETCH(bool, propagates);

    QObject owner;
    QStringList events;
    bool shown = true;
    SubmitFrame frame = recordingFrame(&owner, &events, &shown);
    if (withFallback)
        frame.fallback = [] { return QStringLiteral("Try again"); };
    Gate gate;
    // Runs at once as far as the closed gate, so the events so far can be checked before the task
    // is awaited.
    auto task = runSubmit(
        std::move(frame), [&] { return heldCall(&gate, result, &events); },
        [&events](int value) { events.append(QStringLiteral("success %1").arg(value)); });

    // The call starts only after validation, the start hook and the busy state.
    const QStringList before{QStringLiteral("validate"), QStringLiteral("start"), QStringLiteral("busy"),
                             QStringLiteral("call")};
    QCOMPARE(events, before);

    // Changed while the call is held, so the frame finds the new value only when the call ends.
    shown = shownAtTheEnd;
    QMetaObject::invokeMethod(&gate, &Gate::opened, Qt::QueuedConnection);
    const auto outcome = awaitTask(std::move(task));
    QVERIFY(outcome.finished);
    // Compares the whole history, so a hook that runs twice or out of turn fails too.
    QCOMPARE(events, before + after);
    QCOMPARE(bool(outcome.error), propagates);
    if (propagates)
        QCOMPARE(describeException(outcome.error), QStringLiteral("an answer of the wrong shape"));
}

void TestSubmitFrame::ownerDeletedDuringTheCall()
{
    // The hooks touch the owner; none may run once it is gone.
    auto *owner = new QObject;
    QStringList events;
    SubmitFrame frame;
    // isShown, validate and onStart are left unset, which must be allowed: the expected events
    // begin with "busy".
    frame.owner = owner;
    frame.setBusy = [owner, &events](bool busy) {
        events.append(owner->objectName() + (busy ? QStringLiteral("busy") : QStringLiteral("idle")));
    };
    frame.showError = [owner, &events](const QString &message) { events.append(owner->objectName() + message); };
    frame.fallback = [] { return QStringLiteral("fallback"); };
    Gate gate;
    auto task = runSubmit(std::move(frame), [&] { return heldCall(&gate, QStringLiteral("api"), &events); });
    // The call is suspended at this point. It still runs to its end and throws, but neither the
    // error nor the idle hook may follow, as both dereference the owner.
    delete owner;
    QMetaObject::invokeMethod(&gate, &Gate::opened, Qt::QueuedConnection);
    QVERIFY_OK(awaitTask(std::move(task)));
    QCOMPARE(events, (QStringList{QStringLiteral("busy"), QStringLiteral("call"), QStringLiteral("call ended")}));
}

void TestSubmitFrame::voidCallWithoutSuccessAction()
{
    QObject owner;
    QStringList events;
    bool shown = true;
    SubmitFrame frame = recordingFrame(&owner, &events, &shown);
    Gate gate;
    // Awaits the int and drops it, giving a task without a value. A coroutine lambda reads its
    // captures through its closure, which must still exist when it resumes.
    auto call = [&]() -> QCoro::Task<> { co_await heldCall(&gate, QStringLiteral("ok"), &events); };
    auto task = runSubmit(std::move(frame), call);
    QMetaObject::invokeMethod(&gate, &Gate::opened, Qt::QueuedConnection);
    QVERIFY_OK(awaitTask(std::move(task)));
    // With no success action to run, the frame must still end the busy state.
    QCOMPARE(events.last(), QStringLiteral("idle"));
}

// The coroutines need an event loop but no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestSubmitFrame)
#include "tst_submit_frame.moc"
