// The root of the window: theme mode, language, title and the Qt translations it installs.

#include "crm_app.h"

#include "core/animation/animation.h"
#include "core/localization/localization_scope.h"
#include "core/theme/theme_mode_controller.h"
#include "core/theme/theme_scope.h"
#include "support/screen_harness.h"

#include <QPointer>
#include <QTranslator>
#include <QtTest>

// Each test builds its own harness and root, and stores its settings before creating the root, so
// the root starts from saved choices as after an earlier run.
class TestCrmApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Animation::setEnabled(false); }
    void rootFollowsThemeModeAndTitle();
    void rootOwnsTheQtTranslations();
};

void TestCrmApp::rootFollowsThemeModeAndTitle()
{
    ScreenHarness harness;
    harness.store().values.insert(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    harness.store().values.insert(QStringLiteral("locale_code"), QStringLiteral("en"));
    CrmApp app(harness.container());
    app.show();
    QVERIFY(app.darkTheme());
    QVERIFY(ThemeScope::instance().target().isDark());
    QCOMPARE(app.resolvedLocale().language(), QLocale::English);
    QCOMPARE(app.windowTitle(), currentLocalizations().t(QStringLiteral("app.title")));
    // The comparison above would also hold if both sides gave back the bare key; this rules that
    // out.
    QVERIFY(app.windowTitle() != QLatin1String("app.title"));

    // Waits for the change to complete, so that the stored value can be checked right after it.
    QCoro::waitFor(harness.container().read(themeModeControllerProvider).setMode(ThemeMode::light));
    QVERIFY(!app.darkTheme());
    QVERIFY(!ThemeScope::instance().target().isDark());
    QCOMPARE(harness.store().values.value(QStringLiteral("theme_mode")), QStringLiteral("light"));
}

void TestCrmApp::rootOwnsTheQtTranslations()
{
    ScreenHarness harness;
    harness.store().values.insert(QStringLiteral("locale_code"), QStringLiteral("hu"));
    const QString cancel = QStringLiteral("Cancel");
    // Declared outside the block to outlive the root; it turns null when the translator is
    // destroyed.
    QPointer<QTranslator> translator;
    {
        CrmApp app(harness.container());
        // Retries while events are processed, so the translator need not exist as soon as the
        // constructor returns.
        QTRY_VERIFY(app.findChild<QTranslator *>());
        translator = app.findChild<QTranslator *>();
        // Qt's own texts follow the language: the standard buttons are in Hungarian.
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != cancel);
    }
    QVERIFY2(!translator, "the root leaves its translator behind");
    // With the translator gone, the lookup gives back its source text.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
}

QTEST_MAIN(TestCrmApp)
#include "tst_crm_app.moc"
