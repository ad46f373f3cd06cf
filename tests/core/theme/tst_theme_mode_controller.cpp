/*
 * Checks how ThemeModeController loads, reports and saves the theme choice kept under the
 * "theme_mode" key. Tests build a controller through controllerOver, which wraps a fake store in
 * TokenStorage and starts the first read, then judge it by state(), mode(), the changed signal and
 * what the store logged and holds. A gated store stops calls midway so that the order of read,
 * choice and write can be set by hand, and a refusing one stands for storage that fails.
 */
#include "core/theme/theme_mode_controller.h"

#include "core/storage/token_storage.h"
#include "support/fake_stores.h"
#include "support/gated_store.h"
#include "support/await_task.h"
#include "support/test_printers.h"

#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ThemeMode)

class ThemeModeControllerTest : public QObject {
    Q_OBJECT

private:
    // Replaced by init before each test function and each data row, so values and log never carry
    // over.
    std::shared_ptr<MemoryStore> store;

    // Starts the controller before handing it out. Over a store that answers at once the mode is
    // already loaded on return; over a holding GatedStore the controller is still in its first
    // load.
    static std::shared_ptr<ThemeModeController> controllerOver(std::shared_ptr<SecureStore> secureStore)
    {
        auto controller =
            std::make_shared<ThemeModeController>(std::make_shared<TokenStorage>(std::move(secureStore)));
        controller->start();
        return controller;
    }

private Q_SLOTS:
    void init() { store = std::make_shared<MemoryStore>(); }

    void readsTheStoredMode_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<ThemeMode>("expected");
        const auto text = [](const char *s) { return std::optional(QString::fromUtf8(s)); };
        QTest::newRow("empty store") << std::optional<QString>() << ThemeMode::system;
        QTest::newRow("system") << text("system") << ThemeMode::system;
        QTest::newRow("light") << text("light") << ThemeMode::light;
        QTest::newRow("dark") << text("dark") << ThemeMode::dark;
        // Matching is exact: neither case nor surrounding blanks are forgiven, so "Dark" and "
        // dark" both fall back to system.
        QTest::newRow("wrong case") << text("Dark") << ThemeMode::system;
        QTest::newRow("blank around") << text(" dark") << ThemeMode::system;
        QTest::newRow("empty text") << text("") << ThemeMode::system;
        QTest::newRow("other word") << text("sepia") << ThemeMode::system;
    }

    void readsTheStoredMode()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(ThemeMode, expected);
        if (stored)
            store->values.insert(QStringLiteral("theme_mode"), *stored);
        const auto controller = controllerOver(store);
        // No event loop has run since start, so the read must have finished inside controllerOver.
        QVERIFY(!controller->state().isLoading());
        QVERIFY(controller->state().hasValue());
        QCOMPARE(*controller->state().valueOrNull(), expected);
        QCOMPARE(controller->mode(), expected);
        // One read serves all the queries above, and a text that is not recognised is not written
        // back or corrected.
        QCOMPARE(store->log, QStringList{QStringLiteral("read theme_mode")});
    }

    void systemWhileLoading()
    {
        auto gated = std::make_shared<GatedStore>();
        gated->values.insert(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        const auto controller = controllerOver(gated);
        // Attached after start, so it counts just the change that release brings.
        QSignalSpy changed(controller.get(), &ThemeModeController::changed);
        QVERIFY(controller->state().isInitialLoading());
        QCOMPARE(controller->mode(), ThemeMode::system);

        gated->release();
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(controller->mode(), ThemeMode::dark);
    }

    // A failed read ends as a loaded value, not as an error, so callers need no separate error
    // path for the theme.
    void anUnreadableStoreFollowsTheDevice()
    {
        const auto controller = controllerOver(std::make_shared<RefusingStore>());
        QVERIFY(controller->state().hasValue());
        QVERIFY(!controller->state().hasError());
        QCOMPARE(controller->mode(), ThemeMode::system);
    }

    void storesEveryChoice_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<QString>("stored");
        QTest::newRow("system") << ThemeMode::system << "system";
        QTest::newRow("light") << ThemeMode::light << "light";
        QTest::newRow("dark") << ThemeMode::dark << "dark";
    }

    void storesEveryChoice()
    {
        QFETCH(ThemeMode, mode);
        QFETCH(QString, stored);
        // In the "light" row the choice equals the mode already loaded, yet one changed signal and
        // one write are still expected.
        store->values.insert(QStringLiteral("theme_mode"), QStringLiteral("light"));
        const auto controller = controllerOver(store);
        QSignalSpy changed(controller.get(), &ThemeModeController::changed);
        // Drops the read made by start, leaving the write as the sole entry to compare.
        store->log.clear();

        awaitTask(controller->setMode(mode)).get();

        QCOMPARE(changed.size(), 1);
        QCOMPARE(controller->mode(), mode);
        QCOMPARE(store->log, QStringList{QStringLiteral("write theme_mode")});
        QCOMPARE(store->values.value(QStringLiteral("theme_mode")), stored);
        QCOMPARE(stored_theme_mode::decode(stored), mode);  // what is written reads back
    }

    void theChoiceShowsBeforeTheStoreIsWritten()
    {
        auto gated = std::make_shared<GatedStore>();
        // The gate is open while the first read passes, then closed, so the one call counted as
        // waiting below is the write.
        gated->holding = false;
        const auto controller = controllerOver(gated);
        gated->holding = true;

        // The task is kept rather than awaited, because the mode has to be checked while the write
        // is still held.
        auto setting = controller->setMode(ThemeMode::dark);
        QCOMPARE(controller->mode(), ThemeMode::dark);
        QCOMPARE(gated->waiting(), 1);

        gated->release();
        awaitTask(std::move(setting)).get();
        QCOMPARE(gated->values.value(QStringLiteral("theme_mode")), QStringLiteral("dark"));
    }

    void aChoiceDuringTheFirstReadWins()
    {
        auto gated = std::make_shared<GatedStore>();
        gated->values.insert(QStringLiteral("theme_mode"), QStringLiteral("light"));
        const auto controller = controllerOver(gated);
        QVERIFY(controller->state().isInitialLoading());

        auto setting = controller->setMode(ThemeMode::dark);
        QCOMPARE(controller->mode(), ThemeMode::dark);

        gated->release();  // the stale "light" arrives after the choice
        awaitTask(std::move(setting)).get();
        // The read must have gone through and nothing may still wait before the mode is checked;
        // otherwise the late "light" would not yet have had its chance to replace the choice.
        QTRY_VERIFY(gated->log.contains(QStringLiteral("read theme_mode")));
        QCOMPARE(gated->waiting(), 0);
        QCOMPARE(controller->mode(), ThemeMode::dark);
        QCOMPARE(gated->values.value(QStringLiteral("theme_mode")), QStringLiteral("dark"));
    }

    void aRefusingStoreStillChanges()
    {
        const auto controller = controllerOver(std::make_shared<RefusingStore>());
        // An exception from the wait fails the test with its own text: a refused write must not
        // reach whoever made the choice.
        try {
            awaitTask(controller->setMode(ThemeMode::light)).get();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(controller->mode(), ThemeMode::light);
    }

    void theChoiceSurvivesARestart()
    {
        // The first controller is a temporary, gone at the end of this statement, so the second
        // can learn of "light" just from the shared store.
        awaitTask(controllerOver(store)->setMode(ThemeMode::light)).get();
        QCOMPARE(controllerOver(store)->mode(), ThemeMode::light);
    }
};

// No widgets are used here; a core application is enough for the event loop that the QTRY checks
// spin.
QTEST_GUILESS_MAIN(ThemeModeControllerTest)
#include "tst_theme_mode_controller.moc"
