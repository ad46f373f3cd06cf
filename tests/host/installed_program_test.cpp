// The program as it is installed: `cmake --install` into a temporary prefix, or the Debian package
// built by CPack and unpacked with dpkg-deb -x. Checks the tree (relative RPATH, desktop entry,
// metainfo, icons) and starts the installed program on a private X server to the login screen.
//
//   run_with_keyring.sh installed_program_test install|deb BUILD_DIR

#include "accessibility_tree.h"
#include "x_display.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

QString mode;
QString buildDir;

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// Runs a tool to its end; its output, or nothing when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments, QString *errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(600000))
        return std::nullopt;
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (errors)
        *errors = output + QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return output;
}

} // namespace

class InstalledProgramTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir scratch;
    QString prefix;  // where bin/, lib/ and share/ are

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QString log;
        if (mode == QLatin1String("install")) {
            prefix = scratch.filePath(QStringLiteral("usr"));
            QVERIFY2(run(QStringLiteral("cmake"), {QStringLiteral("--install"), buildDir, QStringLiteral("--prefix"), prefix}, &log),
                     qPrintable(log));
        } else if (mode == QLatin1String("deb")) {
            const QString packages = scratch.filePath(QStringLiteral("packages"));
            QVERIFY2(run(QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                                   QDir(buildDir).filePath(QStringLiteral("CPackConfig.cmake")),
                                                   QStringLiteral("-B"), packages}, &log),
                     qPrintable(log));
            const QStringList debs = QDir(packages).entryList({QStringLiteral("merovanecrm_*.deb")}, QDir::Files);
            QCOMPARE(debs.size(), 1);
            const QString root = scratch.filePath(QStringLiteral("root"));
            QVERIFY2(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), QDir(packages).filePath(debs.constFirst()), root}, &log),
                     qPrintable(log));
            prefix = QDir(root).filePath(QStringLiteral("usr"));
            const auto depends = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), QDir(packages).filePath(debs.constFirst()),
                                                                 QStringLiteral("Depends")});
            QVERIFY(depends);
            // From dpkg-shlibdeps: the Qt, QtKeychain and QCoro libraries the program links.
            QVERIFY2(depends->contains(QStringLiteral("libqt6widgets6")), qPrintable(*depends));
            QVERIFY2(depends->contains(QStringLiteral("libqt6keychain1")), qPrintable(*depends));
        } else {
            QFAIL("usage: installed_program_test install|deb BUILD_DIR");
        }
    }

    void theProgramFindsItsLibraryThroughARelativePath()
    {
        const QString program = QDir(prefix).filePath(QStringLiteral("bin/MerovaneCRM"));
        QVERIFY(QFileInfo(program).isExecutable());
        const auto dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
        QVERIFY2(dynamic, "readelf (binutils) is missing");
        const QRegularExpression runpath(QStringLiteral("R(UN)?PATH\\)\\s+Library r(un)?path: \\[\\$ORIGIN/([^]:]+)\\]"));
        const auto match = runpath.match(*dynamic);
        QVERIFY2(match.hasMatch(), qPrintable(QStringLiteral("no single $ORIGIN-relative run path:\n") + *dynamic));
        const QDir libraries(QDir(prefix).filePath(QStringLiteral("bin/") + match.captured(3)));
        QVERIFY2(libraries.exists(QStringLiteral("libApp.so")), qPrintable(libraries.path()));
        QVERIFY(libraries.canonicalPath().startsWith(QDir(prefix).canonicalPath() + QStringLiteral("/lib/")));
    }

    void desktopEntryMetainfoAndIcons()
    {
        const QDir share(QDir(prefix).filePath(QStringLiteral("share")));
        const QString desktop = share.filePath(QStringLiteral("applications/com.merovane.MerovaneCRM.desktop"));
        const QString metainfo = share.filePath(QStringLiteral("metainfo/com.merovane.MerovaneCRM.metainfo.xml"));
        QString log;
        QVERIFY2(run(QStringLiteral("desktop-file-validate"), {desktop}, &log), qPrintable(log));
        QVERIFY2(run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo}, &log),
                 qPrintable(log));
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            const QImage icon(share.filePath(QStringLiteral("icons/hicolor/%1x%1/apps/com.merovane.MerovaneCRM.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
            QVERIFY(icon.hasAlphaChannel());
        }
        QVERIFY(QFileInfo::exists(share.filePath(QStringLiteral("doc/merovanecrm/copyright"))));
    }

    void theInstalledProgramStartsToTheLoginScreen()
    {
        XDisplay display;
        QVERIFY2(display.start(), qPrintable(display.error()));
        AccessibilityTree tree;
        QVERIFY2(tree.startBus(), qPrintable(tree.error()));

        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        client.setProcessEnvironment(environment);
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString program = QDir(prefix).filePath(QStringLiteral("bin/MerovaneCRM"));
        // Without a network of its own where that is allowed: this build talks to the production
        // origins, and the login screen needs none of them.
        if (run(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("true")}))
            client.start(QStringLiteral("unshare"), {QStringLiteral("--net"), program});
        else
            client.start(program, QStringList());
        QVERIFY(client.waitForStarted(10000));

        std::optional<QString> application;
        QList<XDisplay::Window> windows;
        QVERIFY2(waitFor([&] {
                     // unshare execs the program, so the process id stays.
                     windows = display.windowsOf(client.processId());
                     application = tree.applicationOf(client.processId());
                     return windows.size() == 1 && application;
                 }),
                 "the installed program showed no window");
        QVERIFY2(waitFor([&] { return tree.find(*application, QStringLiteral("push button"), QStringLiteral("Sign in")).has_value(); }),
                 "the installed program did not reach the login screen");

        display.requestClose(windows.constFirst());
        QVERIFY(client.waitForFinished(5000));
        QCOMPARE(client.exitCode(), 0);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments();
    if (arguments.size() >= 3) {
        mode = arguments.at(1);
        buildDir = QDir(arguments.at(2)).absolutePath();
        arguments.remove(1, 2);
    }
    InstalledProgramTest test;
    return QTest::qExec(&test, arguments);
}
#include "installed_program_test.moc"
