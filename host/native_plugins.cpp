/*
 * Supplies the desktop side of the platform interfaces and installs it through the plugins::
 * register functions. nativePlugins() pairs each name with a callable that builds one
 * implementation, and registerNativePlugins() runs these in list order before it adds the desktop
 * settings. The device and package coroutines finish without suspending, whereas the file selector
 * suspends until its dialog is finished. Opening and saving share one path: fileDialog() builds
 * the dialog, chosenFile() awaits it, reads the choice and disposes of it.
 */
#include "native_plugins.h"

#include "desktop_settings.h"
#include "keychain_store.h"

#include "core/platform/plugins.h"
#include "core/storage/memory_fallback_store.h"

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
    // Either string stays empty when no file opens or its key is absent; deviceFacts() then falls
    // back to QSysInfo for that one.
    QString name, version;
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // For NAME="Fedora Linux", mid(5) leaves 14 characters including the quotes, and
            // mid(1, 12) gives Fedora Linux. An unquoted value passes through unchanged.
            const auto unquote = [](QString v) {
                if (v.size() >= 2 && (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))))
                    v = v.mid(1, v.size() - 2);
                return v;
            };
            // Matching from the start of the line keeps PRETTY_NAME= and VERSION= from being taken
            // for these keys.
            if (line.startsWith(QLatin1String("NAME=")))
                name = unquote(line.mid(5));
            else if (line.startsWith(QLatin1String("VERSION_ID=")))
                version = unquote(line.mid(11));
        }
        // The first file that opens is the only one read; values from the two are never mixed.
        break;
    }
    return {name, version};
}

// Empty when the kernel exposes no such file, as on machines without DMI tables. The trim removes
// the newline that ends a sysfs value.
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
    // One byte less than the buffer, so the last zero remains as a terminator whatever length
    // sysctl writes.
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
    // Both macros must expand to string literals, because QStringLiteral builds its data at
    // compile time.
    co_return PackageFacts{QStringLiteral(MEROVANE_VERSION), QStringLiteral(MEROVANE_BUILD_NUMBER)};
}

namespace {

// Where the panel's patterns tell letter cases apart (Qt's own dialog on a case-sensitive file
// system, GTK's, the desktop portal's), "*.[jJ][pP][gG]" finds "IMG_0001.JPG" too. macOS's panel
// takes plain extensions and ignores the case itself.
QString patternFor(const QString &extension)
{
#ifdef Q_OS_MACOS
    return QStringLiteral("*.") + extension;
#else
    QString pattern = QStringLiteral("*.");
    for (const QChar c : extension) {
        // A character without case, such as a digit, goes in as it is: "mp3" becomes
        // "*.[mM][pP]3".
        if (c.toLower() != c.toUpper())
            pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern;
#endif
}

// The active window becomes the parent, so it owns the dialog and may destroy it while it is open.
// With no active window there is no parent, and the deletion in chosenFile() is what frees it.
QFileDialog *fileDialog(QFileDialog::AcceptMode mode, const QList<FileTypeGroup> &groups, const QString &directory)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAcceptMode(mode);
    // Opening accepts one file that exists; saving must also accept a name that does not exist
    // yet.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The bracketed patterns would make unreadable labels: the group's name says it.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(FileDialogSelector::nameFilters(groups));
    if (!directory.isEmpty())
        dialog->setDirectory(directory);
    return dialog;
}

// Shows the dialog and hands back the chosen path, or nothing when it was cancelled.
QCoro::Task<std::optional<QString>> chosenFile(QPointer<QFileDialog> dialog)
{
    // open() returns at once, unlike exec(), so no nested event loop runs; the result arrives
    // through finished.
    dialog->open();
    // The dialog goes away with its window when the program ends while it is open.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The QPointer is null if the dialog was destroyed during the wait, so this test has to come
    // before any use of it.
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    // Deferred, because the coroutine may be resumed from the dialog's own finished signal. The
    // paths are already copied by now.
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    co_return files.constFirst();
}

} // namespace

QStringList FileDialogSelector::nameFilters(const QList<FileTypeGroup> &groups)
{
    QStringList filters;
    for (const FileTypeGroup &group : groups) {
        QStringList patterns;
        for (const QString &extension : group.extensions)
            patterns << patternFor(extension);
        // A group without extensions gives no filter. Elsewhere than on macOS, "Images" with png
        // and jpg gives "Images (*.[pP][nN][gG] *.[jJ][pP][gG])". Passing both values to one arg()
        // call keeps a "%2" inside a label from being replaced.
        if (!patterns.isEmpty())
            filters << QStringLiteral("%1 (%2)").arg(group.label, patterns.join(QLatin1Char(' ')));
    }
    // In the language of Qt's own texts, which follows the interface's.
    filters << QFileDialog::tr("All Files (*)");
    return filters;
}

QCoro::Task<std::optional<QString>> FileDialogSelector::openFile(QList<FileTypeGroup> acceptedTypes, QString directory)
{
    co_return co_await chosenFile(fileDialog(QFileDialog::AcceptOpen, acceptedTypes, directory));
}

QCoro::Task<std::optional<QString>> FileDialogSelector::saveFile(QList<FileTypeGroup> acceptedTypes, QString directory,
                                                                 QString suggestedName)
{
    QFileDialog *dialog = fileDialog(QFileDialog::AcceptSave, acceptedTypes, directory);
    // A name typed without an extension gets the first group's.
    if (!acceptedTypes.isEmpty() && !acceptedTypes.constFirst().extensions.isEmpty())
        dialog->setDefaultSuffix(acceptedTypes.constFirst().extensions.constFirst());
    if (!suggestedName.isEmpty())
        dialog->selectFile(suggestedName);
    co_return co_await chosenFile(dialog);
}

QList<NativePlugin> nativePlugins()
{
    // Calling this registers nothing: each implementation is created only when its callable runs.
    return {
        {QStringLiteral("device information"), [] { plugins::registerDeviceInfo(std::make_shared<NativeDeviceInfo>()); }},
        {QStringLiteral("file selector"),
         [] { plugins::registerFileSelectorPlatform(std::make_shared<FileDialogSelector>()); }},
        {QStringLiteral("secure store"),
         [] { plugins::registerSecureStore(std::make_shared<MemoryFallbackStore>(std::make_shared<KeychainStore>())); }},
        {QStringLiteral("package information"),
         [] { plugins::registerPackageInfo(std::make_shared<NativePackageInfo>()); }},
    };
}

void registerNativePlugins()
{
    for (const NativePlugin &plugin : nativePlugins())
        plugin.registerPlugin();
    // Not a plug-in of the engine: what the desktop asks of the look (less motion, text size).
    plugins::registerDesktopSettings(std::make_shared<NativeDesktopSettings>());
}
