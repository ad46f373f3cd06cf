// A termination request arrives as a Qt signal on the event loop.

#include "termination_signals.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

class TerminationSignalsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachSignalBecomesARequest_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void eachSignalBecomesARequest()
    {
        QFETCH(int, signal);
        TerminationSignals termination;
        QSignalSpy requests(&termination, &TerminationSignals::terminationRequested);
        QCOMPARE(::raise(signal), 0);  // the process lives on: the handler only notes it
        QTRY_COMPARE(requests.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "tst_termination_signals.moc"
