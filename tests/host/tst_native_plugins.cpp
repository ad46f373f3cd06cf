// The executable's native plug-ins: which, in which order, and that they answer.

#include "keychain_store.h"
#include "native_plugins.h"

#include "core/platform/file_selector_image_picker.h"
#include "core/platform/plugins.h"
#include "core/storage/memory_fallback_store.h"
#include "support/await_task.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The file dialog the selector has open.
QFileDialog *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The names the dialog lists, and can be chosen, in its folder under the selected filter.
QStringList offeredNames(QFileDialog *dialog)
{
    auto *model = dialog->findChild<QFileSystemModel *>();
    if (!model)
        return {};
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex index = model->index(row, 0, folder);
        if (model->flags(index) & Qt::ItemIsEnabled)
            names << model->fileName(index);
    }
    return names;
}

// Records the folders the dialog's model has read; made before the event loop runs again, it
// misses none.
struct FoldersRead {
    QStringList paths;
    explicit FoldersRead(QFileDialog *dialog)
    {
        if (auto *model = dialog->findChild<QFileSystemModel *>())
            QObject::connect(model, &QFileSystemModel::directoryLoaded, model,
                             [this](const QString &path) { paths << QDir::cleanPath(path); });
    }
};

} // namespace

class NativePluginsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        plugins::reset();
        // A failed check leaves its dialog open: the next test must not find it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
                dialog->hide();
                delete dialog;
            }
    }

    void theFourAreRegisteredInOrder()
    {
        QStringList names;
        for (const NativePlugin &plugin : nativePlugins())
            names << plugin.name;
        QCOMPARE(names, (QStringList{QStringLiteral("device information"), QStringLiteral("file selector"),
                                     QStringLiteral("secure store"), QStringLiteral("package information")}));

        registerNativePlugins();
        QVERIFY(std::dynamic_pointer_cast<NativeDeviceInfo>(plugins::deviceInfo()));
        QVERIFY(std::dynamic_pointer_cast<FileDialogSelector>(plugins::fileSelectorPlatform()));
        const auto store = std::dynamic_pointer_cast<MemoryFallbackStore>(plugins::secureStore());
        QVERIFY(store);
        QVERIFY(std::dynamic_pointer_cast<KeychainStore>(store->platformStore()));
        QVERIFY(std::dynamic_pointer_cast<NativePackageInfo>(plugins::packageInfo()));
        // The shared-library side installs these.
        QVERIFY_THROWS_EXCEPTION(PluginUnavailable, plugins::imagePicker());
    }

    void theOpenPanelOffersEveryPictureFirst_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("offered");  // under the filter selected when the panel opens
        QTest::newRow("png") << "me.png" << true;
        QTest::newRow("a camera's JPG") << "IMG_0001.JPG" << true;
        QTest::newRow("jpeg") << "holiday.jpeg" << true;
        QTest::newRow("jpeg in mixed case") << "scan.JpEg" << true;
        QTest::newRow("gif") << "wave.gif" << true;
        QTest::newRow("webp") << "sticker.webp" << true;
        QTest::newRow("BMP") << "old.BMP" << true;
        QTest::newRow("ico, another of the plug-ins") << "favicon.ico" << true;
        QTest::newRow("tiff, another of the plug-ins") << "scan.tiff" << true;
        QTest::newRow("text") << "notes.txt" << false;
        QTest::newRow("an archive of a png") << "photo.png.zip" << false;
        QTest::newRow("an extension that starts like one") << "photo.pngx" << false;
        QTest::newRow("a name that is an extension") << "png" << false;
    }

    void theOpenPanelOffersEveryPictureFirst()
    {
        QFETCH(QString, file);
        QFETCH(bool, offered);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile created(folder.filePath(file));
        QVERIFY(created.open(QIODevice::WriteOnly));
        created.close();

        // The client's group of pictures in the real dialog (Qt's own on the offscreen platform).
        FileSelector selector(std::make_shared<FileDialogSelector>());
        auto chosen = selector.openFile({FileSelectorImagePicker::imageFiles()}, folder.path());
        QFileDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->nameFilters().size(), 2);
        // The selected filter reads as its name alone: the patterns would make it unreadable.
        QCOMPARE(dialog->selectedNameFilter(), FileSelector::kindNames().images);
        QVERIFY(dialog->nameFilters().constFirst().startsWith(FileSelector::kindNames().images));
        const FoldersRead read(dialog);
        QTRY_VERIFY(read.paths.contains(QDir::cleanPath(folder.path())));
        QCOMPARE(offeredNames(dialog).contains(file), offered);
        // The same where the platform's panel matches patterns letter case and all (GTK's, the
        // desktop portal's): Qt's own dialog ignores the case.
        bool matched = false;
        const QString filter = dialog->nameFilters().constFirst();
        const QString patterns = filter.mid(filter.indexOf(QLatin1Char('(')) + 1).chopped(1);
        for (const QString &pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            matched = matched || QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(file).hasMatch();
        QCOMPARE(matched, offered);

        // "All files" comes next and offers everything.
        dialog->selectNameFilter(dialog->nameFilters().constLast());
        QTRY_VERIFY(offeredNames(dialog).contains(file));

        dialog->reject();
        QVERIFY(!awaitTask(std::move(chosen)).get());
    }

    void theSavePanelProposesTheNameInTheFolder()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        FileSelector selector(std::make_shared<FileDialogSelector>());
        auto chosen = selector.saveFile({{QStringLiteral("Text files"), {QStringLiteral("txt")}}}, folder.path(),
                                        QStringLiteral("recovery-codes.txt"));
        QFileDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Text files"));
        QCOMPARE(dialog->selectedFiles(), QStringList{folder.filePath(QStringLiteral("recovery-codes.txt"))});

        // A name typed without an extension gets the group's.
        dialog->selectFile(QStringLiteral("mine"));
        static_cast<QDialog *>(dialog)->accept();  // as the Save button does
        QCOMPARE(awaitTask(std::move(chosen)).get(), std::optional<QString>(folder.filePath(QStringLiteral("mine.txt"))));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("mine.txt"))));  // the panel writes nothing
    }

    void packageAndDeviceFactsAreFilledIn()
    {
        const PackageFacts package = awaitTask(NativePackageInfo().packageFacts()).get();
        QCOMPARE(package.version, QStringLiteral(MEROVANE_VERSION));
        QCOMPARE(package.buildNumber, QStringLiteral(MEROVANE_BUILD_NUMBER));

        const DeviceFacts device = awaitTask(NativeDeviceInfo().deviceFacts()).get();
#ifdef Q_OS_MACOS
        QCOMPARE(device.platform, QStringLiteral("macos"));
#else
        QCOMPARE(device.platform, QStringLiteral("linux"));
#endif
        QVERIFY(!device.osName.isEmpty());
        QVERIFY(!device.osVersion.isEmpty());
    }
};

QTEST_MAIN(NativePluginsTest)
#include "tst_native_plugins.moc"
