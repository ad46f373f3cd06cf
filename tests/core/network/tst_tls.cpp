// Certificates the client must refuse, against the development server over TLS. The test process
// trusts its own throw-away CA the way a system trusts a real one (Qt's default configuration, set
// here in the test only), so each certificate is refused for its own fault, not for an unknown
// issuer. The product has no switch that relaxes verification (no_tls_bypass checks the sources).

#include "core/network/api_exception.h"
#include "core/network/image_loader.h"
#include "features/auth/data/auth_repository.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/devserver_process.h"
#include "support/request_records.h"
#include "support/scripted_http_server.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

class TestTls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void certificates_data();
    void certificates();
    void avatarRedirectElsewhereCarriesNothing();

private:
    QTemporaryDir _dir;
};

void TestTls::initTestCase()
{
    QVERIFY(_dir.isValid());
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(QStringLiteral("sh"), {QStringLiteral(MEROVANE_SOURCE_DIR "/tests/core/network/make_test_certificates.sh"),
                                      _dir.path()});
    QVERIFY2(make.waitForFinished(120000) && make.exitCode() == 0, make.readAll().constData());

    const auto ca = QSslCertificate::fromPath(_dir.filePath(QStringLiteral("ca.pem")));
    QCOMPARE(ca.size(), 1);
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificates(ca);
    QSslConfiguration::setDefaultConfiguration(trusting);
}

void TestTls::certificates_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("accepted");

    // The control: the same set-up with a sound certificate signs in.
    QTest::newRow("valid, from the trusted CA") << "good" << true;
    QTest::newRow("expired") << "expired" << false;
    QTest::newRow("for another host") << "wrong-host" << false;
    QTest::newRow("self-signed") << "self-signed" << false;
}

void TestTls::certificates()
{
    QFETCH(QString, certificate);
    QFETCH(bool, accepted);

    DevServerProcess server({QStringLiteral("--tls-cert"), _dir.filePath(certificate + ".pem"),
                             QStringLiteral("--tls-key"), _dir.filePath(certificate + ".key")});
    QVERIFY2(server.start(), qPrintable(server.error()));

    ApiTestRegistry registry(server.origin(), ApiTestRegistry::samplePayload(), 5s);
    auto &repository = registry.container().read(authRepositoryProvider);
    const auto outcome = awaitTask(repository.login(QStringLiteral("demo@merovane.test"), QStringLiteral("Demo1234!")));

    // The avatar loader verifies the same way.
    ImageLoader loader(5s, 5s);
    const auto picture = awaitTask(loader.load(server.origin() + QStringLiteral("/ip/text")));
    QVERIFY_OK(picture);

    if (accepted) {
        QVERIFY_OK(outcome);
        QVERIFY(registry.store->values.contains(QStringLiteral("access_token")));
        QVERIFY(*picture.value);
    } else {
        const auto error = outcome.errorAs<ApiException>();
        QVERIFY2(error, outcome.describe().constData());
        QCOMPARE(error->message, QStringLiteral("Érvénytelen szervertanúsítvány."));
        QCOMPARE(error->statusCode, std::nullopt);
        QVERIFY(registry.store->values.isEmpty());
        QCOMPARE(*picture.value, std::nullopt);
        // Not a byte of the sign-in reached the server.
        QVERIFY(server.records().isEmpty());
    }
}

void TestTls::avatarRedirectElsewhereCarriesNothing()
{
    // The avatar's address sends the loader on to another origin (the API server itself, even):
    // the redirected request has no token, no device headers and no cookies.
    DevServerProcess api({QStringLiteral("--tls-cert"), _dir.filePath(QStringLiteral("good.pem")),
                          QStringLiteral("--tls-key"), _dir.filePath(QStringLiteral("good.key"))});
    QVERIFY2(api.start(), qPrintable(api.error()));
    ScriptedHttpServer pictures;
    QVERIFY(pictures.listen());
    auto redirect = ScriptedHttpServer::Response::text(QByteArray(), 302);
    redirect.headers = {{"Location", (api.origin() + QStringLiteral("/ip/text")).toUtf8()},
                        {"Set-Cookie", "session=abc; Path=/"}};
    pictures.setResponse(QStringLiteral("/me.png"), redirect);

    // A signed-in client in the same process: its credentials must not leak into the loader.
    ApiTestRegistry registry(api.origin(), ApiTestRegistry::samplePayload(), 5s);
    QVERIFY_OK(awaitTask(registry.container().read(authRepositoryProvider)
                             .login(QStringLiteral("demo@merovane.test"), QStringLiteral("Demo1234!"))));
    api.forgetRecords();

    ImageLoader loader(5s, 5s);
    const auto bytes = awaitTask(loader.load(pictures.url(QStringLiteral("/me.png"))));
    QVERIFY_OK(bytes);
    QVERIFY(*bytes.value);
    const QList<Json> records = api.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records::text(records[0], "path"), QStringLiteral("/ip/text"));
    for (const char *name : {"Authorization", "X-Device-Id", "X-Device-Platform", "X-Device-Model", "X-OS-Version",
                             "X-App-Version", "Cookie"})
        QVERIFY2(!records::header(records[0], QString::fromLatin1(name)), name);
}

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
