#include "core/theme/theme_scope.h"
#include "core/ui/message_bar.h"
#include "core/ui/message_bar_host.h"
#include "support/stepped_animations.h"
#include "support/test_window.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A window with two fields, the second focused, over a surface that shows one bar.
struct BarBesideAField {
    TestWindow w;
    QLineEdit *field = nullptr;
    MessageBarHost *host = nullptr;
    MessageBar *bar = nullptr;

    bool show(const QString &text)
    {
        w.add(new QLineEdit);
        field = w.add(new QLineEdit);
        auto *surface = w.add(new QWidget);
        surface->setMinimumHeight(200);
        if (!w.show())
            return false;
        field->setFocus();
        if (!QTest::qWaitFor([this] { return field->hasFocus(); }))
            return false;
        host = MessageBarHost::install(surface);
        host->enqueue(text);
        bar = host->currentBar();
        return bar;
    }
};

} // namespace


// Transient message bars: one at a time on a surface, replaced or queued, sliding in and out.
class TestMessageBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Animation::setEnabled(false); }
    void init() { ThemeScope::instance().setTheme(AppTheme::light(), false); }

    void showReplacingDismissesShownAndQueued()
    {
        TestWindow w;
        auto *surface = w.add(new QWidget);
        auto *inner = new QWidget(surface);
        QVERIFY(w.show());
        MessageBarHost *host = MessageBarHost::install(surface);
        QCOMPARE(MessageBarHost::of(inner), host);
        QCOMPARE(MessageBarHost::install(surface), host);

        host->enqueue(QStringLiteral("first"));
        host->enqueue(QStringLiteral("second"));
        QCOMPARE(host->currentText(), QStringLiteral("first"));
        QCOMPARE(host->queued(), QStringList{QStringLiteral("second")});

        host->showReplacing(QStringLiteral("latest"));
        QCOMPARE(host->currentText(), QStringLiteral("latest"));
        QVERIFY(host->queued().isEmpty());
        host->showReplacing(QStringLiteral("again"));
        QCOMPARE(host->currentText(), QStringLiteral("again"));
        QTRY_COMPARE(surface->findChildren<MessageBar *>().size(), 1);  // older bars are gone

        MessageBar *bar = host->currentBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->geometry().bottom(), surface->height() - bar->barStyle().margin - 1);
        QCOMPARE(bar->geometry().center().x(), surface->rect().center().x());
        QCOMPARE(bar->barStyle().background, currentTheme().color(&material::ColorScheme::inverseSurface));
    }

    // A page's own surface replaces what the window itself still shows (a confirmation from the
    // page before); queueing leaves the other surface alone.
    void showReplacingDismissesTheWindowsOtherBars()
    {
        TestWindow w;
        auto *page = w.add(new QWidget);
        QVERIFY(w.show());
        MessageBarHost *windowHost = MessageBarHost::of(page);
        MessageBarHost *pageHost = MessageBarHost::install(page);
        QVERIFY(windowHost != pageHost);

        windowHost->enqueue(QStringLiteral("saved"));
        windowHost->enqueue(QStringLiteral("waiting"));
        pageHost->enqueue(QStringLiteral("queued beside"));
        QCOMPARE(windowHost->currentText(), QStringLiteral("saved"));

        pageHost->showReplacing(QStringLiteral("refused"));
        QCOMPARE(pageHost->currentText(), QStringLiteral("refused"));
        QTRY_COMPARE(windowHost->currentText(), QString());
        QVERIFY(windowHost->queued().isEmpty());
        QTRY_COMPARE(w.root->findChildren<MessageBar *>().size(), 1);
    }

    void enqueueWaitsForTheCurrentBar()
    {
        TestWindow w;
        auto *surface = w.add(new QWidget);
        QVERIFY(w.show());
        MessageBarHost *host = MessageBarHost::install(surface);
        QSignalSpy shown(host, &MessageBarHost::barShown);
        host->enqueue(QStringLiteral("one"));
        host->enqueue(QStringLiteral("two"));
        QCOMPARE(shown.count(), 1);
        host->hideCurrent();
        QCOMPARE(host->currentText(), QStringLiteral("two"));
        host->hideCurrent();
        QCOMPARE(host->currentText(), QString());
        QCOMPARE(shown.count(), 2);
        host->enqueue(QStringLiteral("three"));
        host->clear();
        QVERIFY(!host->currentBar());
        QVERIFY(host->queued().isEmpty());
        QCOMPARE(currentTheme().messageBar.durationMs, 4000);
    }

    void windowBecomesTheSurfaceWhenNoneIs()
    {
        TestWindow w;
        auto *leaf = w.add(new QWidget);
        MessageBarHost *host = MessageBarHost::of(leaf);
        QVERIFY(host);
        QCOMPARE(host->surface(), w.root.get());
        QCOMPARE(MessageBarHost::of(leaf), host);
        QVERIFY(!MessageBarHost::of(nullptr));
    }

    // A screen reader hears a bar when it shows: an object of the alert role, named by the text,
    // becomes shown (Qt's AT-SPI bridge passes on its "showing" state).
    void aBarIsAnAlertNamedByItsText()
    {
        TestWindow w;
        auto *surface = w.add(new QWidget);
        QVERIFY(w.show());
        MessageBarHost::install(surface)->enqueue(QStringLiteral("Sign-in refused"));
        MessageBar *bar = MessageBarHost::of(surface)->currentBar();
        QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        QCOMPARE(alert->text(QAccessible::Name), QStringLiteral("Sign-in refused"));
        QVERIFY(!alert->state().invisible);
    }

    // A bar's time stands still while the pointer rests on it or it has the focus, and starts
    // again when they leave; the bar stays meanwhile.
    void aHeldBarKeepsItsTime_data()
    {
        QTest::addColumn<bool>("byPointer");
        QTest::newRow("pointer") << true;
        QTest::newRow("focus") << false;
    }

    void aHeldBarKeepsItsTime()
    {
        QFETCH(bool, byPointer);
        BarBesideAField f;
        QVERIFY(f.show(QStringLiteral("Saved")));
        MessageBar *bar = f.bar;
        QVERIFY(f.host->isCountingDown());

        if (byPointer)
            QTest::mouseMove(bar, bar->rect().center());
        else
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
        QTRY_VERIFY(bar->isHeld());
        QVERIFY(!f.host->isCountingDown());
        if (!byPointer) {
            QCOMPARE(QApplication::focusWidget(), bar);
            QTest::mouseMove(f.field);  // the focus still holds it
            QTRY_VERIFY(!bar->underMouse());
            QVERIFY(!f.host->isCountingDown());
            f.field->setFocus();
        } else {
            QTest::mouseMove(f.field);
        }
        QTRY_VERIFY(!bar->isHeld());
        QVERIFY(f.host->isCountingDown());
        QCOMPARE(f.host->currentBar(), bar);
    }

    // Only a click gives a bar the focus; Tab and Escape (which dismisses it) lead back to where
    // the focus was, and so does the bar's going while it has the focus.
    void aFocusedBarGivesTheFocusBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Tab") << "Tab";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("replaced") << "replaced";
    }

    void aFocusedBarGivesTheFocusBack()
    {
        QFETCH(QString, how);
        BarBesideAField f;
        QVERIFY(f.show(QStringLiteral("Copied")));
        QLineEdit *field = f.field;
        MessageBarHost *host = f.host;
        QPointer<MessageBar> bar = f.bar;
        QCOMPARE(bar->focusPolicy(), Qt::ClickFocus);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
        QCOMPARE(QApplication::focusWidget(), bar.data());

        if (how == QLatin1String("Tab")) {
            QTest::keyClick(bar, Qt::Key_Tab);
            QCOMPARE(host->currentBar(), bar.data());
        } else if (how == QLatin1String("Escape")) {
            QTest::keyClick(bar, Qt::Key_Escape);
            QTRY_VERIFY(!bar);
        } else {
            host->showReplacing(QStringLiteral("Saved"));
            QTRY_VERIFY(!bar);
        }
        QCOMPARE(QApplication::focusWidget(), field);
    }

    // A message bar slides in and out by painting itself lower: its widget stays where it is,
    // over the whole way down to the surface's edge, until it rests.
    void messageBarSlidesByRepaintingOnly()
    {
        SteppedAnimations clock;
        TestWindow w;
        auto *surface = w.add(new QWidget);
        QVERIFY(w.show());
        MessageBarHost *host = MessageBarHost::install(surface);
        host->enqueue(QStringLiteral("Saved"));
        MessageBar *bar = host->currentBar();
        const MessageBarStyle st = bar->barStyle();
        QCOMPARE(bar->geometry().bottom(), surface->height() - 1);
        GeometryChanges moves(bar);
        QList<int> slides{bar->slide()};
        QList<int> movedAt;
        for (int frame = 0; frame < 20; ++frame) {
            const int before = moves.count;
            clock.step(16);
            slides << bar->slide();
            if (moves.count != before)
                movedAt << frame;
        }
        QCOMPARE(slides.constFirst(), st.margin + bar->heightForWidth(bar->width()));
        QVERIFY(std::is_sorted(slides.rbegin(), slides.rend()));
        QCOMPARE(slides.constLast(), 0);
        QCOMPARE(movedAt.size(), 1);  // once, when it came to rest
        QVERIFY(slides.at(movedAt.constFirst() + 1) == 0);
        QCOMPARE(bar->geometry().bottom(), surface->height() - st.margin - 1);

        host->hideCurrent();
        QCOMPARE(bar->geometry().bottom(), surface->height() - 1);
        clock.step(100);
        QVERIFY(bar->slide() > 0);
    }
};

QTEST_MAIN(TestMessageBar)
#include "tst_message_bar.moc"
