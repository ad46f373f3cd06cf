/*
 * Checks how coroutines are started without anyone awaiting them: they run at once up to their
 * first wait, and an exception that escapes is logged under the given label. A gate object holds a
 * coroutine until the test opens it, which lets the tests discard or delete things during the
 * wait. The remaining tests show the two ways to survive that: a shared object held by its own
 * coroutine, and a guard that tells whether a QObject still exists.
 */
#include "core/state/provider.h"
#include "core/state/task_runner.h"

#include <QRegularExpression>
#include <QtTest>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

// Work that ends when the test says so.
class Gate : public QObject {
    Q_OBJECT
public:
    // Waits for the next emission of the signal. An opening is not remembered, so open() must come
    // after the coroutine has begun to wait.
    QCoro::Task<> pass() { co_await qCoro(this, &Gate::opened); }
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

namespace {

// A shared-owned holder that follows the rule: its coroutine holds it across the wait.
class Holder : public std::enable_shared_from_this<Holder> {
public:
    Holder(Gate *gate, QStringList *log) : _gate(gate), _log(log) {}
    ~Holder() { _log->append(QStringLiteral("gone")); }

    QCoro::Task<> load()
    {
        // This copy lives in the coroutine's frame and keeps the object alive across the wait;
        // without it the assignment below could write to a destroyed object. It throws
        // std::bad_weak_ptr if no shared pointer owns the object.
        const auto self = shared_from_this();
        co_await _gate->pass();
        _result = 42;  // lands in the object even when nobody else holds it any more
        _log->append(QStringLiteral("loaded %1").arg(_result));
    }

private:
    Gate *_gate;
    QStringList *_log;
    int _result = 0;
};

// Without a factory, so the test has to override it before reading.
const Provider<Holder> holderProvider{"holderProvider", nullptr};

// The exception is taken by value and so stays in the coroutine's frame during the wait. A null
// gate means that it is thrown without waiting.
QCoro::Task<> throwing(Gate *gate, std::exception_ptr error)
{
    if (gate)
        co_await gate->pass();
    std::rethrow_exception(error);
}

} // namespace

class TestTaskRunner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsAtOnceUntilTheFirstWait()
    {
        Gate gate;
        QStringList steps;
        // The captures belong to the lambda object, not to the coroutine, so the lambda is kept in
        // a variable that outlives the wait.
        auto task = [&]() -> QCoro::Task<> {
            steps << QStringLiteral("before");
            co_await gate.pass();
            steps << QStringLiteral("after");
        };
        launchTask(task(), "Stepping");
        QCOMPARE(steps, QStringList{"before"});
        gate.open();  // the waiting coroutine resumes from the event loop
        QTRY_COMPARE(steps, (QStringList{"before", "after"}));
    }

    void anEscapingExceptionIsLogged_data()
    {
        QTest::addColumn<bool>("afterAWait");
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("logged");
        QTest::newRow("at once") << false << true << "Saving failed: disk full";
        QTest::newRow("after a wait") << true << true << "Saving failed: disk full";
        // An int carries no message, so a general text has to stand in.
        QTest::newRow("not a std::exception") << true << false << "Saving failed: unknown error";
    }

    void anEscapingExceptionIsLogged()
    {
        QFETCH(bool, afterAWait);
        QFETCH(bool, standard);
        QFETCH(QString, logged);
        Gate gate;
        const auto error = standard ? std::make_exception_ptr(std::runtime_error("disk full"))
                                    : std::make_exception_ptr(17);
        // Set before the launch because in the "at once" row the warning already appears inside
        // launchTask.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(logged));
        launchTask(throwing(afterAWait ? &gate : nullptr, error), "Saving");
        // In the "at once" row nobody is waiting any more and this has no effect.
        gate.open();
        // The waiting coroutine resumes from the event loop; the failure is logged when it ends.
        QCoreApplication::processEvents();
    }

    void describesExceptions()
    {
        QCOMPARE(describeException(std::make_exception_ptr(std::logic_error("bad order"))), QStringLiteral("bad order"));
        QCOMPARE(describeException(std::make_exception_ptr(3.5)), QStringLiteral("unknown error"));
        // A null exception pointer means no error and gives an empty text; it must not be
        // rethrown.
        QCOMPARE(describeException(nullptr), QString());
    }

    // The registry discards an entry while its coroutine waits: the object lives until the
    // coroutine ends, and only then goes.
    void aDiscardedHolderLivesUntilItsCoroutineEnds()
    {
        Gate gate;
        QStringList log;
        ProviderContainer registry;
        registry.overrideWith(holderProvider, [&](ProviderContainer &) { return std::make_shared<Holder>(&gate, &log); });
        // The registry owns the holder, and the started coroutine now shares that ownership.
        launchTask(registry.read(holderProvider).load(), "Loading");
        registry.invalidate(holderProvider);
        // The registry has let go, yet the destructor has not logged "gone": the coroutine is the
        // only owner left.
        QVERIFY(log.isEmpty());
        gate.open();
        QTRY_COMPARE(log, (QStringList{"loaded 42", "gone"}));
    }

    void aHolderUsedWithoutSharedOwnershipFailsAtOnce()
    {
        Gate gate;
        QStringList log;
        // No shared pointer owns this object, so load() fails on its first line, before it reaches
        // the gate.
        Holder onStack(&gate, &log);
        // Only the beginning is matched, because the rest is the standard library's own wording.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Loading failed: ")));
        launchTask(onStack.load(), "Loading");
        gate.open();
        QVERIFY(!log.contains(QStringLiteral("loaded 42")));
    }

    void theWidgetGuardSeesTheObjectGo()
    {
        Gate gate;
        auto *object = new QObject;
        object->setObjectName(QStringLiteral("page"));
        bool reacted = false;
        bool sawItGone = false;
        QString nameBefore;
        auto react = [&](QObject *page) -> QCoro::Task<> {
            // The guard is created before the wait and lives in the coroutine's frame. After the
            // wait only the guard may be asked, since the raw pointer does not show that its
            // object is gone.
            const WidgetGuard guard(page);
            if (guard)
                nameBefore = guard->objectName();
            co_await gate.pass();
            if (!guard) {
                sawItGone = true;
                co_return;
            }
            reacted = true;
        };
        launchTask(react(object), "Reacting");
        QCOMPARE(nameBefore, QStringLiteral("page"));
        // Deleted while the coroutine waits, so the guard must read as empty when it resumes.
        delete object;
        gate.open();
        QTRY_VERIFY(sawItGone);
        QVERIFY(!reacted);
    }
};

QTEST_GUILESS_MAIN(TestTaskRunner)
#include "tst_task_runner.moc"
