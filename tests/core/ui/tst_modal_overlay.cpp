/*
 * Opens dialogs and bottom sheets over a test window, acts on them as a user or as the content
 * would, and awaits the task that opening returned. Each test reaches the overlay through its
 * content, or by searching the window where the dialog builds its own. The awaited optional holds
 * the value given to close, or nothing when the overlay was dismissed or destroyed. The task is
 * moved into the wait, so that comes after the checks that need the overlay open. Animations are
 * off unless a test creates a stepped clock, which then moves only when the test steps it.
 */
#include "core/theme/theme_scope.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/button_base.h"
#include "core/ui/dialog.h"
#include "core/ui/text_button.h"
#include "core/ui/text_field.h"
#include "support/await_task.h"
#include "support/stepped_animations.h"
#include "support/test_window.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

// Dialogs and bottom sheets: their result, dismissal, focus trap, placement and transitions.
class TestModalOverlay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Animation::setEnabled(false); }
    // QtTest calls this before each test and again before each data row, so a theme left behind by
    // one cannot reach the next.
    void init() { ThemeScope::instance().setTheme(AppTheme::light(), false); }

    // Closes the dialog from inside, by a button in its content, and expects the value given to
    // close to come back through the task.
    void dialogResolvesWithTheClosingValue()
    {
        TestWindow w;
        QVERIFY(w.show());
        auto *content = new QWidget;
        auto *ok = new TextButton(QStringLiteral("OK"), content);
        new QVBoxLayout(content);
        content->layout()->addWidget(ok);
        // The overlay is looked up when the click arrives, since none exists yet when this
        // connection is made. The content is the context object, so the connection ends with it.
        connect(ok, &TextButton::clicked, content, [content] { ModalOverlay::of(content)->close(true); });
        auto task = Dialog::open<bool>(w.root.get(), content);
        auto *overlay = ModalOverlay::of(content);
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(overlay->parentWidget(), w.root.get());
        QTRY_COMPARE(QApplication::focusWidget(), ok);  // the focus moves into the dialog
        QTest::mouseClick(ok, Qt::LeftButton);
        const std::optional<bool> result = awaitTask(std::move(task)).get();
        QCOMPARE(result, std::optional<bool>(true));
    }

    // Two flags give four rows, so each kind of overlay is tried with each way of dismissing it.
    void escapeAndScrimDismiss_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("useEscape");
        QTest::newRow("dialog, Escape") << false << true;
        QTest::newRow("dialog, scrim") << false << false;
        QTest::newRow("sheet, Escape") << true << true;
        QTest::newRow("sheet, scrim") << true << false;
    }

    // Dismissal must do three things: finish the task with no value, destroy the overlay, and
    // return the focus to the field that had it before.
    void escapeAndScrimDismiss()
    {
        QFETCH(bool, sheet);
        QFETCH(bool, useEscape);
        TestWindow w;
        auto *before = w.add(new TextField);
        QVERIFY(w.show(QSize(600, 500)));
        // The inner line edit takes the focus, not the TextField around it, so every focus check
        // here asks the line edit.
        before->lineEdit()->setFocus();
        QTRY_VERIFY(before->lineEdit()->hasFocus());
        auto *content = new QWidget;
        auto *field = new TextField(content);
        content->setMinimumSize(200, 120);
        auto task = sheet ? BottomSheet::open<bool>(w.root.get(), content) : Dialog::open<bool>(w.root.get(), content);
        // A QPointer becomes null when its object is destroyed, which lets the test wait for the
        // overlay's end without touching a deleted object.
        QPointer<ModalOverlay> overlay = ModalOverlay::of(content);
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        // Escape goes to the focused field inside the content, so it has to find its way from
        // there to the overlay. The click at (3, 3) lands in the overlay's top left corner,
        // outside a panel that is centred or at the bottom of a 600 x 500 window.
        if (useEscape)
            QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
        else
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(awaitTask(std::move(task)).get(), std::nullopt);
        QTRY_VERIFY(!overlay);
        QTRY_VERIFY(before->lineEdit()->hasFocus());  // the focus goes back where it was
    }

    // With false as the last argument of open, neither Escape nor a click beside the panel may end
    // the dialog. Code can still close it with a value, which is how the task gets finished here.
    void undismissibleDialogIgnoresEscapeAndScrim()
    {
        TestWindow w;
        QVERIFY(w.show(QSize(600, 500)));
        auto *content = new QWidget;
        content->setMinimumSize(200, 100);
        auto task = Dialog::open<QString>(w.root.get(), content, false);
        auto *overlay = ModalOverlay::of(content);
        QTest::keyClick(overlay, Qt::Key_Escape);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!overlay->isClosed());
        overlay->close(QStringLiteral("done"));
        QCOMPARE(awaitTask(std::move(task)).get(), std::optional<QString>(QStringLiteral("done")));
    }

    // The control the content names takes the focus once the panel has arrived, whenever it was
    // named: with the content, while the panel is on its way (it is hidden then), or at rest
    // (a later view). A named control that has gone leaves the focus to the first one.
    void namedControlTakesTheFocus_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QString>("named");
        // Two kinds times four moments give eight rows.
        for (const bool sheet : {false, true}) {
            const QByteArray kind = sheet ? "sheet, " : "dialog, ";
            for (const char *named : {"with the content", "on the way", "at rest", "then removed"})
                QTest::newRow(kind + named) << sheet << QString::fromLatin1(named);
        }
    }

    // The clock is stepped by hand so that the test can act at known moments: before opening,
    // after one frame, and once the panel is visible.
    void namedControlTakesTheFocus()
    {
        QFETCH(bool, sheet);
        QFETCH(QString, named);
        SteppedAnimations clock;
        TestWindow w;
        QVERIFY(w.show(QSize(700, 500)));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *first = new TextButton(QStringLiteral("Copy"), content);
        auto *field = new TextField(content);
        column->addWidget(first);
        column->addWidget(field);
        // No overlay exists yet, so the request has to be kept with the content and picked up on
        // opening.
        if (named == QLatin1String("with the content") || named == QLatin1String("then removed"))
            ModalOverlay::focusWhenShown(field);
        auto task = sheet ? BottomSheet::open<int>(w.root.get(), content) : Dialog::open<int>(w.root.get(), content);
        auto *overlay = ModalOverlay::of(content);
        QVERIFY(!overlay->panel()->isVisible());
        QCOMPARE(QApplication::focusWidget(), overlay);  // it holds the keys (Escape) meanwhile
        // One frame puts the panel on its way but not at rest, which the next two cases depend on.
        clock.step(16);
        if (named == QLatin1String("on the way"))
            ModalOverlay::focusWhenShown(field);
        // Deleting the field after it was named checks that the overlay copes with a target that
        // disappears before the panel arrives. From here on this case must not use the field
        // pointer.
        if (named == QLatin1String("then removed"))
            delete field;
        // The limit of 40 frames, 640 on the clock, keeps a panel that never arrives from hanging
        // the test; the check after the loop fails instead.
        for (int frame = 0; frame < 40 && !overlay->panel()->isVisible(); ++frame)
            clock.step(16);
        QVERIFY(overlay->panel()->isVisible());
        // Nothing was named during the opening, so the first control has the focus. Naming the
        // field now must move it at once, as no further step is taken before the check.
        if (named == QLatin1String("at rest")) {
            QCOMPARE(QApplication::focusWidget(), first);
            ModalOverlay::focusWhenShown(field);
        }
        if (named == QLatin1String("then removed"))
            QCOMPARE(QApplication::focusWidget(), first);
        else
            QCOMPARE(QApplication::focusWidget(), field->lineEdit());
        overlay->close(1);
        QCOMPARE(awaitTask(std::move(task)).get(), std::optional<int>(1));
    }

    // To assistive technology the overlay is a modal dialog named by its content's title, which a
    // later view may change; it holds the focus while the panel comes, so the name is heard first.
    void overlayIsAModalDialogNamedByItsTitle_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::newRow("dialog") << false;
        QTest::newRow("bottom sheet") << true;
    }

    void overlayIsAModalDialogNamedByItsTitle()
    {
        QFETCH(bool, sheet);
        TestWindow w;
        QVERIFY(w.show(QSize(700, 500)));
        auto *content = new QWidget;
        (new QVBoxLayout(content))->addWidget(new TextButton(QStringLiteral("OK"), content));
        ModalOverlay::setTitle(content, QStringLiteral("Change name"));
        auto task = sheet ? BottomSheet::open<int>(w.root.get(), content) : Dialog::open<int>(w.root.get(), content);
        auto *overlay = ModalOverlay::of(content);
        // The interface is fetched once and asked for its name before and after the second
        // setTitle, so the name has to follow the title and not stay as it was at opening.
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(overlay);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("Change name"));
        QVERIFY(dialog->state().modal);
        ModalOverlay::setTitle(content, QStringLiteral("Save your recovery codes"));
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("Save your recovery codes"));
        QVERIFY(content->accessibleName().isEmpty());  // said once, by the dialog
        overlay->dismiss();
        QCOMPARE(awaitTask(std::move(task)).get(), std::nullopt);
    }

    // Destroying the overlay without close or dismiss must still finish the task, or whoever
    // awaits it would be left waiting.
    void overlayGoneBeforeClosingGivesNothing()
    {
        TestWindow w;
        QVERIFY(w.show());
        auto *content = new QWidget;
        auto task = BottomSheet::open<bool>(w.root.get(), content);
        delete ModalOverlay::of(content);
        QCOMPARE(awaitTask(std::move(task)).get(), std::nullopt);
    }

    // The button outside the dialog gives Tab somewhere to escape to; without it, a missing focus
    // trap could go unnoticed.
    void tabStaysInsideTheDialog()
    {
        TestWindow w;
        auto *outside = w.add(new TextButton(QStringLiteral("Outside")));
        QVERIFY(w.show(QSize(600, 500)));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *a = new TextButton(QStringLiteral("A"));
        auto *b = new TextButton(QStringLiteral("B"));
        // The buttons are created without a parent; adding them to the layout makes them children
        // of the content. The Tab order expected below is a, then b.
        column->addWidget(a);
        column->addWidget(b);
        auto task = Dialog::open<bool>(w.root.get(), content);
        QTRY_COMPARE(QApplication::focusWidget(), a);
        // Starting on a, Tab goes to b, wraps round to a, and reaches b again. Each key is sent to
        // whichever widget has the focus at that moment, because the previous press moved it.
        for (QWidget *next : {static_cast<QWidget *>(b), static_cast<QWidget *>(a), static_cast<QWidget *>(b)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // One step back from b gives a.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), a);
        QVERIFY(!outside->hasFocus());
        ModalOverlay::of(content)->dismiss();
        QCOMPARE(awaitTask(std::move(task)).get(), std::nullopt);
    }

    // Checks the resting place straight after opening, which works because animations are off in
    // this test.
    void sheetSitsAtTheBottomWithRoundedTop()
    {
        TestWindow w;
        QVERIFY(w.show(QSize(900, 700)));
        auto *content = new QWidget;
        content->setFixedHeight(240);
        auto task = BottomSheet::open<bool>(w.root.get(), content);
        auto *sheet = qobject_cast<BottomSheet *>(ModalOverlay::of(content));
        QVERIFY(sheet);
        QCOMPARE(sheet->sheetStyle().radius, 28.0);
        QCOMPARE(sheet->sheetStyle().background, appColors().surface);
        const QRect panel = sheet->panel()->geometry();
        // QRect::bottom() is top + height - 1, so a panel that touches the lower edge of a surface
        // 700 high has its bottom at 699.
        QCOMPARE(panel.bottom(), w.root->height() - 1);
        // The panel is exactly as high as the content's fixed 240, so the sheet adds no height of
        // its own. Its width stops at 640 although the window is 900 wide.
        QCOMPARE(panel.height(), 240);
        QCOMPARE(panel.width(), 640);
        sheet->close(false);
        QCOMPARE(awaitTask(std::move(task)).get(), std::optional<bool>(false));
    }

    // Cancel is an answer and gives false; it differs from a dismissal, which gives an empty
    // optional.
    void confirmGivesTrueOrFalse()
    {
        TestWindow w;
        QVERIFY(w.show(QSize(700, 500)));
        auto task = Dialog::confirm(w.root.get(), QStringLiteral("Title"), QStringLiteral("Body"),
                                    QStringLiteral("Cancel"), QStringLiteral("Sign out"));
        // confirm builds its own content, so there is no widget to pass to ModalOverlay::of and
        // the dialog is searched for in the window.
        auto *overlay = w.root->findChild<Dialog *>();
        QVERIFY(overlay);
        // findChildren lists siblings in the order they were added to their parent, so index 0
        // relies on Cancel coming before the confirming button.
        const auto buttons = overlay->findChildren<ButtonBase *>();
        QCOMPARE(buttons.size(), 2);
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);  // cancel
        QCOMPARE(awaitTask(std::move(task)).get(), std::optional<bool>(false));
    }

    // A dialog comes and goes as a picture of its panel: each frame is a repaint of the overlay;
    // the panel's widgets are neither moved nor faded (no graphics effect re-renders them).
    void overlayTransitionsOnlyRepaint_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::newRow("dialog") << false;
        QTest::newRow("bottom sheet") << true;
    }

    // Counts geometry changes of the real panel over the opening and checks on every frame, in
    // both directions, that no graphics effect is in use.
    void overlayTransitionsOnlyRepaint()
    {
        QFETCH(bool, sheet);
        SteppedAnimations clock;
        TestWindow w;
        QVERIFY(w.show(QSize(700, 500)));
        auto *content = new QWidget;
        auto *ok = new TextButton(QStringLiteral("OK"), content);
        (new QVBoxLayout(content))->addWidget(ok);
        auto task = sheet ? BottomSheet::open<int>(w.root.get(), content) : Dialog::open<int>(w.root.get(), content);
        auto *overlay = ModalOverlay::of(content);
        QWidget *panel = overlay->panel();
        // The panel already has its final geometry while hidden; it is compared again once the
        // panel shows.
        const QRect rest = panel->geometry();
        GeometryChanges moves(panel);

        QVERIFY(!panel->isVisible());  // its picture travels
        // Twenty steps of 16 move the clock by 320, which has to cover the whole opening, since
        // the panel must be visible right after the loop.
        for (int frame = 0; frame < 20; ++frame) {
            QVERIFY(noGraphicsEffects(w.root.get()));
            clock.step(16);
        }
        QCOMPARE(moves.count, 0);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->geometry(), rest);
        QCOMPARE(QApplication::focusWidget(), ok);  // the content takes the focus once it has arrived

        // Closing hides the panel at once, before any step of the clock.
        overlay->close(7);
        QVERIFY(!panel->isVisible());
        QPointer<ModalOverlay> closing(overlay);
        // The loop ends early if the overlay is destroyed on the way; the wait after it allows for
        // a deletion that comes later.
        for (int frame = 0; frame < 20 && closing; ++frame) {
            QVERIFY(noGraphicsEffects(w.root.get()));
            clock.step(16);
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(!closing);
        QCOMPARE(awaitTask(std::move(task)).get(), std::optional<int>(7));
    }
};

// The class declares Q_OBJECT in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestModalOverlay)
#include "tst_modal_overlay.moc"
