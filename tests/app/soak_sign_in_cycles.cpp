// Soak: 500 rounds of sign-in, opening the profile (the user, the sessions and the avatar load as
// on the profile screen) and sign-out against the development server, in one process. Resident
// memory after the last round stays within 10 % of that after the 50th (by then every cache and
// pool has reached its working size). Not in the default run: ctest -C soak -L soak.

#include "features/auth/application/auth_controller.h"
#include "features/profile/application/avatar_controller.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/sessions_controller.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/devserver_process.h"

#include <QFile>
#include <QtTest>

#include <unistd.h>

namespace {

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

class SoakSignInCycles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void residentMemoryLevelsOff();
};

void SoakSignInCycles::residentMemoryLevelsOff()
{
    const int rounds = qEnvironmentVariableIntValue("MEROVANE_SOAK_ROUNDS") > 0
        ? qEnvironmentVariableIntValue("MEROVANE_SOAK_ROUNDS") : 500;
    DevServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.error()));

    ApiTestRegistry app(server.origin());
    AuthController &auth = app.container().read(authControllerProvider);
    QTRY_COMPARE(auth.state(), AuthState::unauthenticated());

    qint64 afterWarmUp = 0;
    qint64 peak = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 1; round <= rounds; ++round) {
        QVERIFY_OK(awaitTask(auth.login(QStringLiteral("demo@merovane.test"), QStringLiteral("Demo1234!"))));
        ProfileController &profile = app.container().read(profileControllerProvider);
        SessionsController &sessions = app.container().read(sessionsControllerProvider);
        AvatarController &avatar = app.container().read(avatarControllerProvider);
        Q_UNUSED(avatar);
        QTRY_VERIFY(!profile.state().isLoading() && !sessions.state().isLoading());
        QVERIFY2(profile.state().hasValue(), qPrintable(QString::number(round)));
        QVERIFY(sessions.state().hasValue());
        QVERIFY_OK(awaitTask(auth.logout()));
        QVERIFY(!app.container().exists(profileControllerProvider));
        // Deferred deletions run before memory is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        const qint64 resident = residentBytes();
        peak = qMax(peak, resident);
        if (round == 50)
            afterWarmUp = resident;
        if (round == 1 || round % 50 == 0)
            qInfo("round %d: resident %.1f MiB, %lld ms", round, resident / 1048576.0, clock.elapsed());
    }
    const qint64 last = residentBytes();
    qInfo("after round 50: %.2f MiB; after round %d: %.2f MiB (%+.1f %%); peak %.2f MiB", afterWarmUp / 1048576.0,
          rounds, last / 1048576.0, 100.0 * (last - afterWarmUp) / qMax<qint64>(afterWarmUp, 1), peak / 1048576.0);
    if (rounds >= 50)
        QVERIFY2(last <= afterWarmUp * 11 / 10, "resident memory grew by more than 10 % after the warm-up");
}

QTEST_GUILESS_MAIN(SoakSignInCycles)
#include "soak_sign_in_cycles.moc"
