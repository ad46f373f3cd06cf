#include "core/theme/theme_scope.h"
#include "core/ui/message_bar.h"
#include "core/ui/message_bar_host.h"
#include "support/stepped_animations.h"
#include "support/test_window.h"

#include <QSignalSpy>
#include <QtTest>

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
