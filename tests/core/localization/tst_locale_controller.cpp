/*
 * Checks how LocaleController reads, changes and saves the language preference, with stores that
 * answer at once, hold their answers back or refuse. controllerOver() wraps a store in
 * TokenStorage and starts a controller on it; the tests then compare the controller's state,
 * reduced to a language code by chosenCode(), with the expected choice and often with the values
 * and operation log of the store. Having no choice means following the device. The last test takes
 * the controller from a ProviderContainer instead, after registering the store with plugins.
 */
#include "core/localization/locale_controller.h"

#include "core/localization/app_localizations.h"
#include "core/platform/plugins.h"
#include "core/storage/token_storage.h"
#include "core/theme/theme_mode_controller.h"
#include "support/fake_stores.h"
#include "support/gated_store.h"
#include "support/await_task.h"
#include "support/test_printers.h"

#include <QSignalSpy>
#include <QtTest>

// Lets std::optional<QString> serve as a column type in the data tables below. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The language code of the preference, or nothing.
std::optional<QString> codeOf(const std::optional<QLocale> &locale)
{
    return locale ? std::optional(languageCodeOf(*locale)) : std::nullopt;
}

// Keeps three cases apart: a state without data gives "<no data>", data without a locale gives
// nullopt, and a locale gives its code. A test that expects nullopt thus fails if the state holds
// no data at all.
std::optional<QString> chosenCode(const LocaleController &controller)
{
    const auto *value = controller.state().valueOrNull();
    return value ? codeOf(*value) : std::optional<QString>(QStringLiteral("<no data>"));
}

} // namespace

class LocaleControllerTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<MemoryStore> store;

    std::shared_ptr<LocaleController> controllerOver(std::shared_ptr<SecureStore> secureStore)
    {
        auto controller = std::make_shared<LocaleController>(std::make_shared<TokenStorage>(std::move(secureStore)));
        controller->start();
        return controller;
    }

private Q_SLOTS:
    void init()
    {
        // These codes decide which stored values are accepted: hu and en are offered, so the de
        // row of readsTheStoredChoice() ends as no choice. Qt Test calls init() before each test
        // and each data row.
        AppLocalizations::setSupportedLanguages(
            {{QStringLiteral("hu"), QStringLiteral("Magyar")}, {QStringLiteral("en"), QStringLiteral("English")}});
        store = std::make_shared<MemoryStore>();
    }

    void cleanup() { plugins::reset(); }

    void readsTheStoredChoice_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        const auto text = [](const char *s) { return std::optional(QString::fromUtf8(s)); };
        QTest::newRow("empty store") << none << none;
        QTest::newRow("hu") << text("hu") << text("hu");
        QTest::newRow("en") << text("en") << text("en");
        // From here on the stored text is not one of the offered codes. Only an exact match
        // counts: "EN" and "en_GB" are not turned into en.
        QTest::newRow("system") << text("system") << none;
        QTest::newRow("not offered") << text("de") << none;
        QTest::newRow("wrong case") << text("EN") << none;
        QTest::newRow("with country") << text("en_GB") << none;
        QTest::newRow("empty text") << text("") << none;
    }

    void readsTheStoredChoice()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<QString>, expected);
        if (stored)
            store->values.insert(QStringLiteral("locale_code"), *stored);
        const auto controller = controllerOver(store);
        QVERIFY(!controller->state().isLoading());
        QCOMPARE(chosenCode(*controller), expected);
        QCOMPARE(codeOf(controller->locale()), expected);
        // The log must hold this one read, so a start that also wrote or removed something would
        // fail.
        QCOMPARE(store->log, QStringList{QStringLiteral("read locale_code")});
        // Reading never rewrites what is stored, not even a value no longer offered.
        QCOMPARE(store->values.value(QStringLiteral("locale_code")), stored.value_or(QString()));
    }

    void loadingUntilTheStoreAnswers()
    {
        auto gated = std::make_shared<GatedStore>();
        gated->values.insert(QStringLiteral("locale_code"), QStringLiteral("en"));
        const auto controller = controllerOver(gated);
        QSignalSpy changed(controller.get(), &LocaleController::changed);
        QVERIFY(controller->state().isInitialLoading());
        QCOMPARE(codeOf(controller->locale()), std::nullopt);  // follow the device meanwhile

        gated->release();
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(chosenCode(*controller), QStringLiteral("en"));
    }

    void anUnreadableStoreFollowsTheDevice()
    {
        const auto controller = controllerOver(std::make_shared<RefusingStore>());
        // A refused read ends as data without a choice, neither loading nor in error.
        QVERIFY(!controller->state().isLoading());
        QVERIFY(!controller->state().hasError());
        QCOMPARE(chosenCode(*controller), std::nullopt);
    }

    void storesTheChoice_data()
    {
        QTest::addColumn<QString>("locale");  // empty: follow the device
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("operation");
        QTest::newRow("hu") << "hu" << std::optional(QStringLiteral("hu")) << "write locale_code";
        QTest::newRow("en") << "en" << std::optional(QStringLiteral("en")) << "write locale_code";
        QTest::newRow("country dropped") << "en_GB" << std::optional(QStringLiteral("en")) << "write locale_code";
        QTest::newRow("script and country dropped") << "hu_Latn_HU" << std::optional(QStringLiteral("hu"))
                                                    << "write locale_code";
        // Following the device is stored as the absence of the key, so the expected operation is a
        // remove and not a write.
        QTest::newRow("follow the device") << "" << std::optional<QString>() << "remove locale_code";
    }

    void storesTheChoice()
    {
        QFETCH(QString, locale);
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, operation);
        // A choice is already stored, so the last row has something to remove. The hu row sets the
        // same language again and still expects one signal and one write.
        store->values.insert(QStringLiteral("locale_code"), QStringLiteral("hu"));
        const auto controller = controllerOver(store);
        QSignalSpy changed(controller.get(), &LocaleController::changed);
        // Drops the read made by start(), leaving only the operation caused by setLocale().
        store->log.clear();

        awaitTask(controller->setLocale(locale.isEmpty() ? std::nullopt : std::optional(QLocale(locale)))).get();

        QCOMPARE(changed.size(), 1);
        QCOMPARE(chosenCode(*controller), stored);
        QCOMPARE(controller->locale().has_value(), stored.has_value());
        if (controller->locale())  // the held locale carries its language only
            QCOMPARE(controller->locale()->name(), QLocale(*stored).name());
        QCOMPARE(store->log, QStringList{operation});
        QCOMPARE(store->values.contains(QStringLiteral("locale_code")), stored.has_value());
        if (stored)
            QCOMPARE(store->values.value(QStringLiteral("locale_code")), *stored);
    }

    void theChoiceShowsBeforeTheStoreIsWritten()
    {
        auto gated = std::make_shared<GatedStore>();
        // The gate is open for the first read, so the controller has its data, and closed again so
        // that the write of setLocale() is held.
        gated->holding = false;
        const auto controller = controllerOver(gated);
        gated->holding = true;

        auto setting = controller->setLocale(QLocale(QStringLiteral("en")));
        QCOMPARE(chosenCode(*controller), QStringLiteral("en"));
        QCOMPARE(gated->waiting(), 1);
        QVERIFY(!gated->values.contains(QStringLiteral("locale_code")));

        gated->release();
        awaitTask(std::move(setting)).get();
        QCOMPARE(gated->values.value(QStringLiteral("locale_code")), QStringLiteral("en"));
    }

    void aChoiceDuringTheFirstReadWins()
    {
        auto gated = std::make_shared<GatedStore>();
        gated->values.insert(QStringLiteral("locale_code"), QStringLiteral("hu"));
        const auto controller = controllerOver(gated);
        QVERIFY(controller->state().isInitialLoading());

        auto setting = controller->setLocale(QLocale(QStringLiteral("en")));
        QCOMPARE(chosenCode(*controller), QStringLiteral("en"));

        gated->release();  // the stale "hu" arrives after the choice
        awaitTask(std::move(setting)).get();
        // QTRY_VERIFY runs the event loop until the read is in the log. Together with nothing left
        // waiting, this puts the last two checks after the release of the stored hu.
        QTRY_VERIFY(gated->log.contains(QStringLiteral("read locale_code")));
        QCOMPARE(gated->waiting(), 0);
        QCOMPARE(chosenCode(*controller), QStringLiteral("en"));
        QCOMPARE(gated->values.value(QStringLiteral("locale_code")), QStringLiteral("en"));
    }

    void aRefusingStoreStillChanges()
    {
        const auto controller = controllerOver(std::make_shared<RefusingStore>());
        // An exception out of setLocale() would surface at get(); catching it fails the test with
        // its text. Both directions are tried, choosing a language and going back to the device.
        try {
            awaitTask(controller->setLocale(QLocale(QStringLiteral("en")))).get();
            QCOMPARE(chosenCode(*controller), QStringLiteral("en"));
            awaitTask(controller->setLocale(std::nullopt)).get();
            QCOMPARE(chosenCode(*controller), std::nullopt);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

    void theChoiceSurvivesARestart()
    {
        // The first controller is a temporary that lives until the end of this statement, so it is
        // still there while the task is awaited. The store carries the choice to the next one.
        awaitTask(controllerOver(store)->setLocale(QLocale(QStringLiteral("en")))).get();
        const auto next = controllerOver(store);
        QCOMPARE(chosenCode(*next), QStringLiteral("en"));
    }

    void providersShareTheStore()
    {
        plugins::registerSecureStore(store);
        store->values.insert(QStringLiteral("locale_code"), QStringLiteral("en"));
        store->values.insert(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        ProviderContainer container;
        QCOMPARE(chosenCode(container.read(localeControllerProvider)), QStringLiteral("en"));
        QCOMPARE(container.read(themeModeControllerProvider).mode(), ThemeMode::dark);
        // The two storages are separate objects, yet en and dark were both read from the one
        // registered store.
        QVERIFY(container.readShared(localeStorageProvider) != container.readShared(themeStorageProvider));
        QCOMPARE(&container.read(localeControllerProvider), &container.read(localeControllerProvider));
    }
};

QTEST_GUILESS_MAIN(LocaleControllerTest)
#include "tst_locale_controller.moc"
