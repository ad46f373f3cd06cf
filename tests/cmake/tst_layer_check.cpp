// The build's layer check (cmake/check_layers.cmake with the real cmake/layers.cmake) run on a
// small tree laid out like app/ (tests/cmake/layer_fixture: a repository, a controller, a kit
// control, a component and a screen, all of whose includes are allowed, some of them relative or
// in angle brackets). Each row is one wrong include, in one of the spellings an include can take;
// the check must name every one.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <utility>

namespace {

const QString kScreen = QStringLiteral("features/profile/presentation/screens/screen.cpp");
const QString kKit = QStringLiteral("core/ui/button.h");
const QString kNetwork = QStringLiteral("core/network/client.h");

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

bool appendLine(const QString &path, const QByteArray &line)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(line + '\n') == line.size() + 1;
}

// One wrong include: the file it is added to (created when missing), the line, and what the check
// says of it.
struct WrongInclude {
    const char *name;
    QString file;
    QByteArray line;
    QString complaint;
};

QList<WrongInclude> wrongIncludes()
{
    const QString screenMayNot = QStringLiteral("features/profile/presentation/screens may include only");
    const QString noIo = QStringLiteral("uses no network, storage or JSON header");
    QList<WrongInclude> rows = {
        // Files of another layer, in each way an include can name them.
        {"quoted, from the root", kScreen, R"(#include "core/network/client.h")", screenMayNot},
        {"angle brackets, from the root", kScreen, "#include <core/network/client.h>", screenMayNot},
        {"quoted, relative to the file", kScreen, R"(#include "../../data/repository.h")", screenMayNot},
        {"angle brackets, climbing out of a folder", kScreen,
         "#include <features/profile/presentation/../data/repository.h>", screenMayNot},
        {"blanks inside the directive", kKit, "  #  include   <features/profile/data/repository.h>",
         QStringLiteral("core/ui may include only")},
        {"a lower layer reaching up, relative", kNetwork, R"(#include "../../features/profile/data/repository.h")",
         QStringLiteral("core/network may include only")},
        {"a file outside the tree", kScreen, R"(#include "../../../../../outside.h")",
         QStringLiteral("a file outside app/")},
        {"a name the check cannot read", kScreen, "#include SCREEN_HEADER", QStringLiteral("names no header")},
        {"a screen's .hpp header", QStringLiteral("features/profile/presentation/screens/view.hpp"),
         "#include <core/network/client.h>", screenMayNot},
        // Network, storage and JSON headers in a screen or the kit, in each spelling.
        {"kit: <QSettings>", kKit, "#include <QSettings>", noIo},
        {"a screen's Objective-C++ file", QStringLiteral("features/profile/presentation/screens/view.mm"),
         "#include <QSettings>", noIo},
    };
    for (const char *header :
         {"<QtNetwork>", "<QtNetwork/QNetworkReply>", "<QtNetwork/qnetworkreply.h>", "<QNetworkAccessManager>",
          "<qnetworkreply.h>", "<QSslSocket>", "<QTcpSocket>", "<QHostAddress>", "<QSettings>", "<QtCore/QSettings>",
          "<qsettings.h>", "<QtSql>", "<QSqlDatabase>", "<qt6keychain/keychain.h>", "<qtkeychain/keychain.h>",
          "<keychain.h>", "<QJsonDocument>", "<QtCore/qjsonobject.h>", "<nlohmann/json.hpp>", "\"QSettings\"",
          "<QtCore>", "<QtCore/QtCore>", "<QtWidgets>", "<qcoro/qcoronetworkreply.h>",
          "<qcoro/network/qcoronetworkreply.h>"})
        rows.append({header, kScreen, QByteArray("#include ") + header, noIo});
    return rows;
}

// Copies the fixture to `root`/app with `lines` added, runs the check on it and returns its exit
// code and output.
std::pair<int, QString> runCheck(const QString &root, const QList<WrongInclude> &lines)
{
    const QString tree = root + QStringLiteral("/app");
    if (!copyTree(QStringLiteral(MEROVANE_SOURCE_DIR "/tests/cmake/layer_fixture"), tree)
        || !appendLine(root + QStringLiteral("/outside.h"), "#pragma once"))
        return {-1, QStringLiteral("cannot copy the fixture")};
    for (const WrongInclude &wrong : lines) {
        if (!appendLine(tree + QLatin1Char('/') + wrong.file, wrong.line))
            return {-1, QStringLiteral("cannot write ") + wrong.file};
    }
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral(MEROVANE_CMAKE_COMMAND),
                {QStringLiteral("-DAPP_DIR=") + tree, QStringLiteral("-P"),
                 QStringLiteral(MEROVANE_SOURCE_DIR "/cmake/check_layers.cmake")});
    if (!check.waitForFinished(120000))
        return {-1, QStringLiteral("the check did not end")};
    return {check.exitCode(), QString::fromUtf8(check.readAll())};
}

} // namespace

// The fixture as it is passes; with every wrong include added at once, the check fails and names
// each of them, one line each.
class TestLayerCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void theFixturePasses();
    void everyWrongIncludeCounts();
    void wrongIncludesFail_data();
    void wrongIncludesFail();

private:
    QTemporaryDir _scratch;
    std::pair<int, QString> _clean;
    std::pair<int, QString> _wrong;
};

void TestLayerCheck::initTestCase()
{
    QVERIFY(_scratch.isValid());
    _clean = runCheck(_scratch.filePath(QStringLiteral("clean")), {});
    _wrong = runCheck(_scratch.filePath(QStringLiteral("wrong")), wrongIncludes());
}

void TestLayerCheck::theFixturePasses()
{
    QVERIFY2(_clean.first == 0, qPrintable(_clean.second));
}

void TestLayerCheck::everyWrongIncludeCounts()
{
    const auto &[exitCode, output] = _wrong;
    QVERIFY2(exitCode > 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral(": %1 wrong include(s)").arg(wrongIncludes().size())), qPrintable(output));
}

void TestLayerCheck::wrongIncludesFail_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("complaint");
    for (const WrongInclude &wrong : wrongIncludes())
        QTest::newRow(wrong.name) << wrong.file << wrong.line << wrong.complaint;
}

void TestLayerCheck::wrongIncludesFail()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, line);
    QFETCH(QString, complaint);

    const QString &output = _wrong.second;
    const QString written = QString::fromUtf8(line).section(QLatin1String("include"), 1).trimmed();
    const QString reported = QStringLiteral("app/%1 includes %2").arg(file, written);
    const QStringList lines = output.split(QLatin1Char('\n'));
    const bool found = std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) {
        return l.trimmed().startsWith(reported) && l.contains(complaint);
    });
    QVERIFY2(found, qPrintable(output));
}

QTEST_GUILESS_MAIN(TestLayerCheck)
#include "tst_layer_check.moc"
