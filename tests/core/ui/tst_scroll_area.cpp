// The kit's scroll area brings the control that takes the keyboard focus into view, also when the
// focus comes from outside the area (a top bar above it, or round from the window's last control).

#include "core/ui/scroll_area.h"

#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

class TestScrollArea : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tabFromOutsideScrollsTheFocusIntoView_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("Tab onto the first control") << false;
        QTest::newRow("Shift+Tab onto the last control") << true;
    }

    void tabFromOutsideScrollsTheFocusIntoView()
    {
        QFETCH(bool, backwards);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *outside = new QPushButton(QStringLiteral("Back"), &window);
        column->addWidget(outside);
        auto *area = new ScrollArea(&window);
        column->addWidget(area);
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        auto *first = new QPushButton(QStringLiteral("First"));
        auto *last = new QPushButton(QStringLiteral("Last"));
        rows->addWidget(first);
        rows->addSpacing(2000);
        rows->addWidget(last);
        area->setContent(content);
        QWidget::setTabOrder(outside, first);
        QWidget::setTabOrder(first, last);
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QScrollBar *bar = area->verticalScrollBar();
        bar->setValue(backwards ? 0 : bar->maximum());  // the control to come is out of sight
        outside->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(outside, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget *focused = backwards ? last : first;
        QTRY_COMPARE(QApplication::focusWidget(), focused);
        const QRect seen = area->viewport()->rect();
        const QRect at(focused->mapTo(area->viewport(), QPoint(0, 0)), focused->size());
        QVERIFY2(seen.contains(at), qPrintable(QStringLiteral("at %1,%2 in a viewport of height %3")
                                                  .arg(at.x()).arg(at.y()).arg(seen.height())));
    }
};

QTEST_MAIN(TestScrollArea)
#include "tst_scroll_area.moc"
