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
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// main fills both of these before any test runs. With fewer than two arguments they stay empty,
// and an empty mode sends initTestCase to its usage failure, after which Qt Test runs none of the
// test functions.
QString mode;
QString buildDir;

// Polls the condition about every 50 ms. The condition may run many times, so it can also store
// what it found in captured variables, which then hold the results of the last call.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // The deadline is looked at only after the condition has failed, so a condition that turns
        // true during the last wait still counts, and one that is true at once returns without
        // waiting.
        if (deadline.hasExpired())
            return false;
        // qWait keeps the event loop running, so events for processes and other objects still
        // arrive. A plain sleep would hold them back.
        QTest::qWait(50);
    }
    return true;
}

// Runs a tool to its end; its output, or nothing when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments, QString *errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // Ten seconds to start and ten minutes to finish. On either timeout `errors` is left
    // untouched, and the QProcess destructor kills a tool that still runs.
    if (!process.waitForStarted(10000) || !process.waitForFinished(600000))
        return std::nullopt;
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // Filled before the exit code is judged, so that a failing tool's messages reach the caller.
    // It gets both streams, standard output first, while the return value is standard output
    // alone.
    if (errors)
        *errors = output + QString::fromLocal8Bit(process.readAllStandardError());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return output;
}

// The paragraphs of a Debian copyright file: field name -> value, continuation lines joined by
// "\n" as they stand (" ." for an empty line).
QList<QMap<QString, QString>> paragraphsOf(const QString &text)
{
    QList<QMap<QString, QString>> paragraphs;
    QMap<QString, QString> current;
    QString field;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            // Several blank lines in a row, or a line of spaces only, end a paragraph without
            // adding an empty one.
            if (!current.isEmpty())
                paragraphs << current;
            current.clear();
            continue;
        }
        if (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) {
            // `field` still names the last field seen. "License: Expat" followed by " Permission
            // is" gives "Expat\n Permission is", so the first line of the value remains the short
            // name, which licenceOf relies on.
            current[field] += QLatin1Char('\n') + line;
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        field = line.left(colon);
        current[field] = line.mid(colon + 1).trimmed();
    }
    // Text that does not end in a newline leaves its last paragraph open when the loop ends.
    if (!current.isEmpty())
        paragraphs << current;
    return paragraphs;
}

// The licence that a copyright file gives `file`, with the paragraph that states it; empty when
// no Files paragraph covers the file. The last matching paragraph wins, as the format says.
QPair<QString, QString> licenceOf(const QList<QMap<QString, QString>> &paragraphs, const QString &file)
{
    QString licence;
    for (const auto &p : paragraphs) {
        if (!p.contains(QStringLiteral("Files")))
            continue;
        // A Files value can run over several lines, so patterns are split at any whitespace,
        // newlines included.
        for (const QString &pattern : p.value(QStringLiteral("Files")).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            // The expression made from a wildcard is anchored at both ends: a pattern has to match
            // the whole name, not a part of it.
            const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern));
            if (glob.match(file).hasMatch())
                licence = p.value(QStringLiteral("License")).section(QLatin1Char('\n'), 0, 0).trimmed();
        }
    }
    // The full text is looked for in the paragraphs without a Files field, by the same short name.
    // When none has it, the second half of the pair stays empty, which the caller reports as a
    // missing text.
    for (const auto &p : paragraphs)
        if (!p.contains(QStringLiteral("Files")) && p.value(QStringLiteral("License")).section(QLatin1Char('\n'), 0, 0) == licence)
            return {licence, p.value(QStringLiteral("License"))};
    return {licence, QString()};
}

// A file that can't be opened reads as empty text, so the callers fail in their own checks of the
// content.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class InstalledProgramTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object in main, so the installed tree stays for all the tests and
    // is removed with the object.
    QTemporaryDir scratch;
    QString prefix;  // where bin/, lib/ and share/ are

private Q_SLOTS:
    // Qt Test runs this first and skips the tests if it fails, so they can count on `prefix`. It
    // ends at a usr directory either way: usr in the scratch directory, or root/usr for the
    // package.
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
            // entryList gives bare names, hence the filePath calls below. Requiring exactly one
            // match also makes constFirst valid.
            const QStringList debs = QDir(packages).entryList({QStringLiteral("merovanecrm_*.deb")}, QDir::Files);
            QCOMPARE(debs.size(), 1);
            const QString root = scratch.filePath(QStringLiteral("root"));
            // Unpacking with -x needs no root rights, runs no maintainer scripts and leaves the
            // package database of the machine alone.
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
        // Takes either tag, RPATH or RUNPATH. Groups 1 and 2 are the optional letters, group 3 the
        // path after $ORIGIN/. The class excludes colons, so a list of several directories does
        // not match.
        const QRegularExpression runpath(QStringLiteral("R(UN)?PATH\\)\\s+Library r(un)?path: \\[\\$ORIGIN/([^]:]+)\\]"));
        const auto match = runpath.match(*dynamic);
        QVERIFY2(match.hasMatch(), qPrintable(QStringLiteral("no single $ORIGIN-relative run path:\n") + *dynamic));
        // $ORIGIN is the directory of the executable, here bin. A captured "../lib/x" therefore
        // becomes bin/../lib/x under the prefix.
        const QDir libraries(QDir(prefix).filePath(QStringLiteral("bin/") + match.captured(3)));
        QVERIFY2(libraries.exists(QStringLiteral("libApp.so")), qPrintable(libraries.path()));
        // Both sides are made canonical, which resolves ".." and any link in the temporary path.
        // The closing slash demands a directory below lib: lib itself or lib64 would fail.
        QVERIFY(libraries.canonicalPath().startsWith(QDir(prefix).canonicalPath() + QStringLiteral("/lib/")));
    }

    void desktopEntryMetainfoAndIcons()
    {
        const QDir share(QDir(prefix).filePath(QStringLiteral("share")));
        const QString desktop = share.filePath(QStringLiteral("applications/com.merovane.MerovaneCRM.desktop"));
        const QString metainfo = share.filePath(QStringLiteral("metainfo/com.merovane.MerovaneCRM.metainfo.xml"));
        QString log;
        QVERIFY2(run(QStringLiteral("desktop-file-validate"), {desktop}, &log), qPrintable(log));
        // With --no-net the validator does not try the addresses in the metainfo, so the result
        // does not depend on a connection.
        QVERIFY2(run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo}, &log),
                 qPrintable(log));
        // arg replaces both places of %1: 48 gives hicolor/48x48/apps. A missing or unreadable
        // file loads as a null image of size 0x0, so the size check catches it too.
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            const QImage icon(share.filePath(QStringLiteral("icons/hicolor/%1x%1/apps/com.merovane.MerovaneCRM.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
            QVERIFY(icon.hasAlphaChannel());
        }
        QVERIFY(QFileInfo::exists(share.filePath(QStringLiteral("doc/merovanecrm/copyright"))));

        // One window: desktops offer no "new window" for it (the program brings its window to
        // the front on a second start). GNOME Shell reads this key; the standard SingleMainWindow
        // needs version 1.5 of the format, newer than Debian 12's validator knows.
        QSettings entry(desktop, QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("X-GNOME-SingleWindow")).toString(), QStringLiteral("true"));
    }

    void theCopyrightFileLicensesEveryEmbeddedPiece_data()
    {
        QTest::addColumn<QString>("file");     // as the copyright file names what is embedded
        QTest::addColumn<QString>("licence");  // empty: any with its text
        // The list comes from a macro, so a font added there gets its row without a change here.
        // Its licence column is empty because the list carries names only.
        for (const QString &font : QStringLiteral(MEROVANE_EMBEDDED_FONTS).split(QLatin1Char(','), Qt::SkipEmptyParts))
            QTest::newRow(qPrintable(font)) << font << QString();
        QTest::newRow("JetBrains Mono") << "fonts/JetBrainsMono-SemiBold.ttf" << "OFL-1.1";
        QTest::newRow("Plus Jakarta Sans") << "fonts/PlusJakartaSans-Regular.ttf" << "OFL-1.1";
        QTest::newRow("Sora") << "fonts/Sora-Bold.ttf" << "OFL-1.1";
        QTest::newRow("Material Icons") << "fonts/MaterialIcons-Regular.ttf" << "Apache-2.0";
        // Expat is the name the Debian format uses for this form of the MIT licence.
        QTest::newRow("nlohmann/json") << "nlohmann/json.hpp" << "Expat";
        QTest::newRow("QCoro") << "qcoro/qcorotask.h" << "Expat";
        QTest::newRow("the colour-scheme generator") << "app/core/theme/material_color/hct.cpp" << "Apache-2.0";
    }

    void theCopyrightFileLicensesEveryEmbeddedPiece()
    {
        QFETCH(QString, file);
        QFETCH(QString, licence);
        const QString text = readText(QDir(prefix).filePath(QStringLiteral("share/doc/merovanecrm/copyright")));
        QVERIFY(text.startsWith(QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")));
        const auto [given, paragraph] = licenceOf(paragraphsOf(text), file);
        // A file that ends up under a paragraph marked proprietary counts as not covered, just
        // like one that no pattern matches.
        QVERIFY2(!given.isEmpty() && given != QLatin1String("proprietary"), qPrintable(file + QStringLiteral(": no licence of its own")));
        if (!licence.isEmpty())
            QCOMPARE(given, licence);
        // The licence's text, or where Debian keeps it.
        QVERIFY2(paragraph.count(QLatin1Char('\n')) >= 10 || paragraph.contains(QStringLiteral("/usr/share/common-licenses/")),
                 qPrintable(given + QStringLiteral(": no text")));
    }

    void theCopyrightFileNamesTheLinkedLibraries()
    {
        const QString text = readText(QDir(prefix).filePath(QStringLiteral("share/doc/merovanecrm/copyright")));
        // The header is the first paragraph. value(0) gives an empty map when there is none, so
        // the checks below fail instead of reading past the end.
        const QString header = paragraphsOf(text).value(0).value(QStringLiteral("Comment"));
        for (const char *library : {"Qt 6 (LGPL-3)", "QtKeychain (BSD-2-Clause)", "libqrencode (LGPL-2.1+)"})
            QVERIFY2(header.contains(QLatin1String(library)), library);
    }

    void theBundleCarriesEveryLicenceText_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("texts");
        const QStringList ofl{QStringLiteral("SIL OPEN FONT LICENSE Version 1.1")};
        QTest::newRow("Plus Jakarta Sans") << "Plus-Jakarta-Sans.txt" << ofl;
        QTest::newRow("Sora") << "Sora.txt" << ofl;
        QTest::newRow("JetBrains Mono") << "JetBrains-Mono.txt" << ofl;
        QTest::newRow("Material Icons") << "Material-Icons.txt" << QStringList{QStringLiteral("Apache License")};
        QTest::newRow("nlohmann/json") << "nlohmann-json.txt" << QStringList{QStringLiteral("Niels Lohmann"), QStringLiteral("Permission is hereby granted")};
        QTest::newRow("QCoro") << "QCoro.txt" << QStringList{QStringLiteral("Daniel Vrátil"), QStringLiteral("Permission is hereby granted")};
        // The LGPL 3 adds to the GPL 3, so both come with Qt.
        QTest::newRow("Qt") << "Qt-6.txt" << QStringList{QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE"), QStringLiteral("GNU GENERAL PUBLIC LICENSE")};
        QTest::newRow("QtKeychain") << "QtKeychain.txt" << QStringList{QStringLiteral("Frank Osterfeld"), QStringLiteral("Redistributions in binary form")};
        QTest::newRow("libqrencode") << "libqrencode.txt" << QStringList{QStringLiteral("Kentaro Fukuchi"), QStringLiteral("Version 2.1, February 1999")};
    }

    void theBundleCarriesEveryLicenceText()
    {
        if (mode != QLatin1String("install"))
            QSKIP("the texts are made by the build, once");
        QFETCH(QString, file);
        QFETCH(QStringList, texts);
        // Read from the build directory, not from the prefix.
        const QString text = readText(QDir(buildDir).filePath(QStringLiteral("packaging/Licenses/") + file));
        for (const QString &expected : texts)
            QVERIFY2(text.contains(expected), qPrintable(file + QStringLiteral(" lacks ") + expected));
    }

    void theInstalledProgramStartsToTheLoginScreen()
    {
        // The display and the accessibility bus are declared before the client, so on an early
        // return the client is killed while both still exist.
        XDisplay display;
        QVERIFY2(display.start(), qPrintable(display.error()));
        AccessibilityTree tree;
        QVERIFY2(tree.startBus(), qPrintable(tree.error()));

        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        // Forces X11, since in a Wayland session Qt could otherwise pass over the private display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Makes Qt publish its accessibility tree even if no assistive tool is announced; the
        // search for the button below depends on it.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        // The login screen is recognised by the English words "Sign in", so the language is fixed
        // whatever the tester's own is.
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        // An inherited library path could supply the shared library and hide a wrong run path in
        // the installed program.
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
        // Waits for exactly one window and an accessible application in the same poll. Both
        // variables keep the values of that poll, so constFirst and *application are valid below.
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
        // The program has to end by itself within five seconds of the close request, and with code
        // 0.
        QVERIFY(client.waitForFinished(5000));
        QCOMPARE(client.exitCode(), 0);
    }
};

int main(int argc, char *argv[])
{
    // No GUI application is needed here: only the started program draws, on its private display.
    // This object supplies the arguments and the event loop behind qWait.
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments();
    if (arguments.size() >= 3) {
        mode = arguments.at(1);
        // Made absolute, so the tools and file reads do not depend on the current directory.
        buildDir = QDir(arguments.at(2)).absolutePath();
        // Qt Test would take the two for names of test functions. "deb build -v2" leaves just
        // "-v2" after the program name.
        arguments.remove(1, 2);
    }
    InstalledProgramTest test;
    return QTest::qExec(&test, arguments);
}
#include "installed_program_test.moc"
