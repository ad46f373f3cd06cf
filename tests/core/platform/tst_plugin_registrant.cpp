// The shared-library side of the plug-in registration: its order, and that one failing plug-in
// is reported and leaves the others installed.

#include "core/platform/application_folders.h"
#include "core/platform/file_selector.h"
#include "core/platform/file_selector_image_picker.h"
#include "core/platform/plugin_registrant.h"
#include "core/platform/plugins.h"
#include "support/await_task.h"
#include "support/scripted_file_panel.h"

#include <QStandardPaths>
#include <QtTest>

// QTest keeps data rows in QVariants, so the type must be declared before addColumn and QFETCH can
// carry it. An optional lets a row tell "nothing chosen" from an empty path.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A Qt message handler is a plain function pointer and can capture nothing, so the lines it
// collects live in this static list, which init() empties.
QStringList &warnings()
{
    static QStringList lines;
    return lines;
}

// Messages of other types are dropped, not passed on to the previous handler, so a qDebug() inside
// a test prints nothing.
void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings() << message;
}

} // namespace

// The plug-in registry and the message handler belong to the whole process, so QtTest's init() and
// cleanup() run around every test function and every data row to keep one test's registrations and
// warnings out of the next.
class PluginRegistrantTest : public QObject {
    Q_OBJECT

private:
    QtMessageHandler previous = nullptr;

private Q_SLOTS:
    void init()
    {
        warnings().clear();
        previous = qInstallMessageHandler(recordWarnings);
    }

    // Runs after a failed check too, so a test that returns early still gives back the handler and
    // leaves an empty registry.
    void cleanup()
    {
        qInstallMessageHandler(previous);
        plugins::reset();
    }

    void installsTheThreeInOrder()
    {
        QStringList names;
        for (const plugins::SharedPlugin &plugin : plugins::sharedPlugins())
            names << plugin.name;
        QCOMPARE(names, (QStringList{QStringLiteral("file selector"), QStringLiteral("image picker"),
                                     QStringLiteral("application folders")}));

        // Must come before installSharedPlugins(): with no panel registered, the file selector
        // fails to install and leaves a warning, and the check for no warnings would fail.
        plugins::registerFileSelectorPlatform(std::make_shared<ScriptedFilePanel>());
        plugins::installSharedPlugins();
        QVERIFY(warnings().isEmpty());
        QVERIFY(plugins::fileSelector());
        QVERIFY(std::dynamic_pointer_cast<FileSelectorImagePicker>(plugins::imagePicker()));
        QVERIFY(!plugins::applicationFolders()->supportFolder().isEmpty());
    }

    void aFailingPluginPrintsOneLineAndTheNextOnesStillInstall()
    {
        QStringList installed;
        // The second entry throws, so the list ends as "first", "third", and the exception's text
        // closes the one warning after the plug-in's name.
        plugins::installSharedPlugins({
            {QStringLiteral("first"), [&] { installed << QStringLiteral("first"); }},
            {QStringLiteral("broken"), [] { throw std::runtime_error("no such service"); }},
            {QStringLiteral("third"), [&] { installed << QStringLiteral("third"); }},
        });
        QCOMPARE(installed, (QStringList{QStringLiteral("first"), QStringLiteral("third")}));
        QCOMPARE(warnings(), QStringList{QStringLiteral("Plug-in 'broken' could not be installed: no such service")});
    }

    void withoutTheNativeOpenPanelOnlyTheFileSelectorIsMissing()
    {
        plugins::installSharedPlugins();
        QCOMPARE(warnings().size(), 1);
        // Only the start is compared, which leaves the wording of the reason free to change.
        QVERIFY2(warnings().constFirst().startsWith(QStringLiteral("Plug-in 'file selector' could not be installed: ")),
                 qPrintable(warnings().constFirst()));
        QVERIFY_THROWS_EXCEPTION(PluginUnavailable, plugins::fileSelector());
        QVERIFY(plugins::applicationFolders());
        // The picker is there; choosing a picture fails when it is asked for, not at start.
        const auto picker = plugins::imagePicker();
        // The failure comes out of the awaited task: get() rethrows it here.
        QVERIFY_THROWS_EXCEPTION(PluginUnavailable, awaitTask(picker->pickImage(ImageSource::gallery, 400, 400, 70)).get());
    }

    void theImagePickerAsksTheOpenPanelForImages_data()
    {
        QTest::addColumn<std::optional<QString>>("chosen");
        QTest::newRow("a picture") << std::optional<QString>(QStringLiteral("/home/me/Pictures/me.png"));
        QTest::newRow("cancelled") << std::optional<QString>();
    }

    void theImagePickerAsksTheOpenPanelForImages()
    {
        QFETCH(std::optional<QString>, chosen);
        auto panel = std::make_shared<ScriptedFilePanel>();
        panel->chosen = chosen;
        // The test keeps its own shared pointer to the panel, so it can read the recorded calls
        // afterwards.
        plugins::registerFileSelectorPlatform(panel);
        plugins::installSharedPlugins();

        const auto result = awaitTask(plugins::imagePicker()->pickImage(ImageSource::gallery, 400, 400, 70)).get();
        // For the cancelled row both sides must be nullopt; an empty string would not match.
        QCOMPARE(result, chosen);
        QCOMPARE(panel->calls.size(), 1);
        QVERIFY(!panel->calls.constFirst().save);
        // One group of every kind the image plug-ins read, so no photo hides behind a filter.
        QCOMPARE(panel->calls.constFirst().groups.size(), 1);
        const FileTypeGroup images = panel->calls.constFirst().groups.constFirst();
        QCOMPARE(images.label, FileSelector::kindNames().images);
        for (const char *extension : {"png", "jpg", "jpeg", "gif", "webp", "bmp"})
            QVERIFY2(images.extensions.contains(QLatin1String(extension)), extension);
        QVERIFY(!images.extensions.contains(QStringLiteral("txt")));
        QCOMPARE(panel->calls.constFirst().directory, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    }
};

QTEST_GUILESS_MAIN(PluginRegistrantTest)
#include "tst_plugin_registrant.moc"
