// The account flows against the development server with every Qt logging category switched on
// (tests.cmake sets QT_LOGGING_RULES="*.debug=true"; set here too). Everything the client logs,
// through Qt's message handler or straight to standard error, is captured; no password, token,
// one-time code, two-factor secret or recovery code may be in it. Nor in the server's log, which
// prints mail links by design but nothing a user typed or received as a secret.

#include "core/state/task_runner.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/sessions_controller.h"
#include "features/profile/data/profile_repository.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/devserver_process.h"
#include "support/totp.h"

#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QUuid>
#include <QtTest>

#include <unistd.h>

namespace {

QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    capturedMessages << QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + message;
}

// Standard error of this process goes to a file while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        _file.open();
        fflush(stderr);
        _saved = dup(STDERR_FILENO);
        dup2(_file.handle(), STDERR_FILENO);
    }
    QByteArray finish()
    {
        fflush(stderr);
        dup2(_saved, STDERR_FILENO);
        close(_saved);
        _file.seek(0);
        return _file.readAll();
    }

private:
    QTemporaryFile _file;
    int _saved = -1;
};

} // namespace

class TestSecretsInLogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noSecretInAnyLog();
};

void TestSecretsInLogs::noSecretInAnyLog()
{
    DevServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));

    const QString email = QStringLiteral("titok-%1@example.hu").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
    const QString password = QStringLiteral("Elso-Jelszo-7391");
    const QString wrongPassword = QStringLiteral("Rossz-Jelszo-5820");
    const QString newPassword = QStringLiteral("Masik-Jelszo-2648");
    QStringList secrets{password, wrongPassword, newPassword};
    QStringList codes;  // six digits: looked for as whole numbers only

    StderrCapture stderrCapture;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    {
        ApiTestRegistry app(server.origin());
        AuthController &auth = app.container().read(authControllerProvider);
        QTRY_COMPARE(auth.state(), AuthState::unauthenticated());
        QVERIFY_OK(awaitTask(auth.registerAccount(email, QStringLiteral("Titok Teszt"), password)));
        // Failures go through the same helper the screens use, which logs what it did not expect.
        launchTask(auth.login(email, wrongPassword), "sign-in with a wrong password");
        QVERIFY(!awaitTask(auth.login(email, wrongPassword)).ok());
        QVERIFY_OK(awaitTask(auth.login(email, password)));
        const QString token = app.store->values.value(QStringLiteral("access_token"));
        QVERIFY(!token.isEmpty());
        secrets << token << token.section(QLatin1Char('.'), 2);

        ProfileController &profile = app.container().read(profileControllerProvider);
        QTRY_VERIFY(!profile.state().isLoading());
        const auto setup = awaitTask(profile.beginTwoFactorSetup());
        QVERIFY_OK(setup);
        secrets << setup->secret << setup->otpauthUri;
        QVERIFY(!awaitTask(profile.enableTwoFactor(QStringLiteral("000000"))).ok());
        const QString code = totp::codeNow(setup->secret);
        codes << code;
        const auto recovery = awaitTask(profile.enableTwoFactor(code));
        QVERIFY_OK(recovery);
        QVERIFY(!recovery->isEmpty());
        secrets << *recovery;
        launchTask(profile.disableTwoFactor(QStringLiteral("999999")), "two-factor off with a wrong code");
        QVERIFY_OK(awaitTask(profile.disableTwoFactor(recovery->constFirst())));

        launchTask(profile.changePassword(wrongPassword, newPassword), "password change with a wrong password");
        QVERIFY_OK(awaitTask(profile.changePassword(password, newPassword)));
        QVERIFY_OK(awaitTask(profile.changeEmail(QStringLiteral("uj-") + email, newPassword)));

        SessionsController &sessions = app.container().read(sessionsControllerProvider);
        QTRY_VERIFY(!sessions.state().isLoading());
        QVERIFY_OK(awaitTask(sessions.revokeOthers()));
        QVERIFY_OK(awaitTask(app.container().read(authRepositoryProvider).forgotPassword(email)));

        // A refused session: the server no longer knows the token.
        app.store->values.insert(QStringLiteral("access_token"), token + QStringLiteral("x"));
        secrets << token + QStringLiteral("x");
        launchTask(profile.refresh(), "refresh with a refused token");
        QVERIFY(!awaitTask(app.container().read(authRepositoryProvider).me()).ok());
        QVERIFY_OK(awaitTask(auth.logout()));
        QTest::qWait(50);  // the launched tasks log from the event loop
    }
    qInstallMessageHandler(previous);
    const QString errorOutput = QString::fromUtf8(stderrCapture.finish());
    QLoggingCategory::setFilterRules(QString());

    const QString clientLog = capturedMessages.join(QLatin1Char('\n')) + QLatin1Char('\n') + errorOutput;
    // The capture sees the client's own log lines (the failures the helper reported).
    QVERIFY2(clientLog.contains(QLatin1String("sign-in with a wrong password failed")), qPrintable(clientLog));
    QVERIFY(clientLog.contains(QLatin1String("password change with a wrong password failed")));
    const QString serverLog = server.log();
    QVERIFY(!serverLog.isEmpty());
    for (const QString &secret : std::as_const(secrets)) {
        QVERIFY2(!clientLog.contains(secret), qPrintable(QStringLiteral("the client logged ") + secret));
        QVERIFY2(!serverLog.contains(secret), qPrintable(QStringLiteral("the server logged ") + secret));
    }
    for (const QString &code : std::as_const(codes)) {
        const QRegularExpression whole(QStringLiteral("(?<!\\d)") + code + QStringLiteral("(?!\\d)"));
        QVERIFY2(!clientLog.contains(whole), qPrintable(QStringLiteral("the client logged the code ") + code));
        QVERIFY2(!serverLog.contains(whole), qPrintable(QStringLiteral("the server logged the code ") + code));
    }
    if (qEnvironmentVariableIsSet("MEROVANE_SHOW_CAPTURE"))
        qInfo().noquote() << clientLog;
    qInfo("%lld messages and %lld bytes of standard error checked", qint64(capturedMessages.size()),
          qint64(errorOutput.size()));
}

QTEST_GUILESS_MAIN(TestSecretsInLogs)
#include "tst_secrets_in_logs.moc"
