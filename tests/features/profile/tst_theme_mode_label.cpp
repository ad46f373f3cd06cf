/*
 * Loads a German catalogue from an overridden asset and compares the label of each of three theme
 * modes with the letter the test itself put there, so the shipped wording plays no part.
 */
#include "features/profile/presentation/components/theme_mode_label.h"

#include "core/localization/app_localizations.h"
#include "core/platform/asset_bundle.h"
#include "support/await_task.h"

#include <QtTest>

Q_DECLARE_METATYPE(ThemeMode)

class TestThemeModeLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each data row, even one that failed, so the override set in label() does not
    // reach the next.
    void cleanup() { assets::setOverride({}); }

    void label_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("system") << ThemeMode::system << "S";
        QTest::newRow("light") << ThemeMode::light << "L";
        QTest::newRow("dark") << ThemeMode::dark << "D";
    }

    void label()
    {
        QFETCH(ThemeMode, mode);
        QFETCH(QString, expected);
        assets::setOverride([](const QString &path) -> std::optional<QByteArray> {
            if (path == QLatin1String("lib/core/localization/i18n/de.json"))
                return QByteArray(R"({"theme.systemMode":"S","theme.lightMode":"L","theme.darkMode":"D"})");
            // Only de.json is supplied; another path gets an empty optional.
            return std::nullopt;
        });
        const auto catalogue = awaitTask(AppLocalizations::loadFor(QLocale(QStringLiteral("de")))).get();
        QCOMPARE(themeModeLabel(*catalogue, mode), expected);
    }
};

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestThemeModeLabel)
#include "tst_theme_mode_label.moc"
