#include "native_plugins.h"

#include "keychain_store.h"

#include "core/platform/plugins.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>

#include <qcoro/qcorosignal.h>

#ifdef Q_OS_MACOS
#include <sys/sysctl.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// NAME= and VERSION_ID= of os-release, unquoted.
QPair<QString, QString> readOsRelease()
{
    QString name, version;
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const auto unquote = [](QString v) {
                if (v.size() >= 2 && (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))))
                    v = v.mid(1, v.size() - 2);
                return v;
            };
            if (line.startsWith(QLatin1String("NAME=")))
                name = unquote(line.mid(5));
            else if (line.startsWith(QLatin1String("VERSION_ID=")))
                version = unquote(line.mid(11));
        }
        break;
    }
    return {name, version};
}

QString readDmiModel()
{
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}
#endif

} // namespace

QCoro::Task<DeviceFacts> NativeDeviceInfo::deviceFacts()
{
    DeviceFacts facts;
#ifdef Q_OS_MACOS
    char model[256] = {};
    size_t size = sizeof(model) - 1;
    if (sysctlbyname("hw.model", model, &size, nullptr, 0) == 0)
        facts.model = QString::fromUtf8(model);
    facts.platform = QStringLiteral("macos");
    facts.osName = QStringLiteral("macOS");
    facts.osVersion = QSysInfo::productVersion();
#elif defined(Q_OS_LINUX)
    const auto [name, version] = readOsRelease();
    facts.platform = QStringLiteral("linux");
    facts.model = readDmiModel();
    facts.osName = name.isEmpty() ? QSysInfo::productType() : name;
    facts.osVersion = version.isEmpty() ? QSysInfo::productVersion() : version;
#else
    facts.platform = QSysInfo::productType();
    facts.osName = QSysInfo::prettyProductName();
    facts.osVersion = QSysInfo::productVersion();
#endif
    co_return facts;
}

QCoro::Task<PackageFacts> NativePackageInfo::packageFacts()
{
    co_return PackageFacts{QStringLiteral(MEROVANE_VERSION), QStringLiteral(MEROVANE_BUILD_NUMBER)};
}

QCoro::Task<std::optional<QString>> FileDialogSelector::openFile(QStringList mimeTypes, QString directory)
{
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!mimeTypes.isEmpty())
        dialog->setMimeTypeFilters(mimeTypes);
    if (!directory.isEmpty())
        dialog->setDirectory(directory);
    dialog->open();
    // The dialog goes away with its window when the program ends while it is open.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    co_return files.constFirst();
}

QList<NativePlugin> nativePlugins()
{
    return {
        {QStringLiteral("device information"), [] { plugins::registerDeviceInfo(std::make_shared<NativeDeviceInfo>()); }},
        {QStringLiteral("file selector"),
         [] { plugins::registerFileSelectorPlatform(std::make_shared<FileDialogSelector>()); }},
        {QStringLiteral("secure store"), [] { plugins::registerSecureStore(std::make_shared<KeychainStore>()); }},
        {QStringLiteral("package information"),
         [] { plugins::registerPackageInfo(std::make_shared<NativePackageInfo>()); }},
    };
}

void registerNativePlugins()
{
    for (const NativePlugin &plugin : nativePlugins())
        plugin.registerPlugin();
}
