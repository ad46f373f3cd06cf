/*
 * Drives text fields, buttons, message bars, the auth shell, dialogs and sheets with simulated
 * keys and clicks, and compares their state, geometry and painted pixels with fixed values. A test
 * builds its widgets in a Window or an AuthShell, shows it, acts on it, and uses the QTRY macros
 * where the result needs some turns of the event loop. Two settings are shared by the whole
 * process: the theme, put back to light before each test, and the animation switch, turned off at
 * the start so that changes take effect at once. Overlay tests start a dialog or sheet, reach the
 * overlay through its content or the window, close it, and then wait for the task's result.
 */
#include "core/theme/theme_scope.h"
#include "core/ui/asset_image.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/dialog.h"
#include "core/ui/form.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/scroll_area.h"
#include "core/ui/text_button.h"
#include "core/ui/text_field.h"
#include "features/auth/presentation/components/auth_shell.h"
#include "core/ui/auth_text_field.h"
#include "features/auth/presentation/components/brand_mark.h"
#include "core/ui/loading_button.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// A shown, active top-level window holding the widgets of one test.
struct Window {
    // Must stay declared before column, whose initializer uses root.get(). The layout and the
    // widgets added to it become children of root, so they are deleted together with the Window.
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    QVBoxLayout *column = new QVBoxLayout(root.get());

    // Returns the pointer with its own type, so that a widget can be created, added and kept in
    // one line. The layout gives the widget its parent.
    template <typename W>
    W *add(W *w)
    {
        column->addWidget(w);
        return w;
    }
    // Gives false if the window does not become active in time. Callers wrap it in QVERIFY,
    // because hasFocus() can hold just inside the active window.
    bool show(QSize size = QSize(480, 400))
    {
        root->resize(size);
        root->show();
        QApplication::setActiveWindow(root.get());
        return QTest::qWaitForWindowActive(root.get());
    }
};

// Renders the widget with its children into an image, without reading the real screen. The point
// is used as an image pixel, so it equals a widget coordinate at a device pixel ratio of 1.
QRgb pixelAt(QWidget *w, QPoint p)
{
    return w->grab().toImage().pixel(p);
}

// Allows a difference of 2 in red, green and blue to absorb rounding in painting, and ignores
// alpha. 0xFFFFFFFF and 0xFFFDFFFF are near; 0xFFFCFFFF is 3 off in red and is not.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
}

AuthTextField::Params passwordParams()
{
    return {.label = QStringLiteral("Password"), .icon = icons::lockOutline, .obscure = true};
}

} // namespace

class TestWidgetKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // With animations off, colours and overlays reach their final state straight away, and
        // tests can compare right after an action. A test that turns them on has to turn them off
        // again.
        Animation::setEnabled(false);
    }

    // Qt Test runs this before each test function and each data row, so a row that chose the dark
    // theme cannot affect the next one.
    void init()
    {
        ThemeScope::instance().setTheme(AppTheme::light(), false);
    }

    // --- TextField ---

    void fieldOutlineFollowsState_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("role");  // palette field of the expected colour
        QTest::addColumn<double>("width");
        // Two themes times four combinations of focus and error give eight rows. An error decides
        // the colour, focus decides the width: a focused field with an error is "danger" at 1.6.
        for (bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("%s at rest", theme) << dark << false << false << "border" << 1.0;
            QTest::addRow("%s focused", theme) << dark << true << false << "primary" << 1.6;
            QTest::addRow("%s error", theme) << dark << false << true << "danger" << 1.0;
            QTest::addRow("%s focused error", theme) << dark << true << true << "danger" << 1.6;
        }
    }
    void fieldOutlineFollowsState()
    {
        QFETCH(bool, dark);
        QFETCH(bool, focused);
        QFETCH(bool, error);
        QFETCH(QString, role);
        QFETCH(double, width);
        ThemeScope::instance().setTheme(dark ? AppTheme::dark() : AppTheme::light(), false);
        // Read after the theme is set, so that the expected colour belongs to the theme of this
        // row.
        const AppPalette &p = appColors();
        // Any role other than "border" or "primary" ends up as danger.
        const QColor expected = role == QLatin1String("border") ? p.border
                              : role == QLatin1String("primary") ? p.primary
                                                                 : p.danger;
        Window w;
        auto *field = w.add(new TextField);
        // Takes the focus in the unfocused rows, so that the field under test does not keep a
        // focus it got when the window was activated.
        auto *other = w.add(new TextField);
        QVERIFY(w.show());
        (focused ? field : other)->lineEdit()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(field->isFocusedForEditing(), focused);
        if (error)
            field->setErrorText(QStringLiteral("Wrong"));

        QCOMPARE(field->targetBorder(), (BorderSide{expected, width}));
        // What is painted equals the target without waiting, because the animation between the two
        // is switched off.
        QCOMPARE(field->paintedBorder(), field->targetBorder());
        // And that is what reaches the screen: the outline's outermost pixel column is fully
        // covered by the stroke, at any of the widths.
        const QRgb painted = pixelAt(field, QPoint(0, field->lineEdit()->geometry().center().y()));
        QVERIFY2(near(painted, expected.rgba()), qPrintable(QColor(painted).name() + " vs " + expected.name()));
    }

    void fieldBoxFollowsTheme()
    {
        Window w;
        auto *field = w.add(new TextField);
        QVERIFY(w.show());
        // Half-way across and 8 pixels down lies within the box and clear of the outline, whose
        // widest stroke is 1.6. The field is empty, so no text can be hit.
        const QPoint inside(field->width() / 2, 8);
        QVERIFY(near(pixelAt(field, inside), 0xFFFFFFFF));
        // The field already exists and is shown, so the new fill and placeholder colours must come
        // from its reaction to the theme change.
        ThemeScope::instance().setTheme(AppTheme::dark(), false);
        QVERIFY(near(pixelAt(field, inside), 0xFF0F1628));
        QCOMPARE(field->lineEdit()->palette().color(QPalette::PlaceholderText), appColors().textSecondary);
    }

    void validateShowsAndClearsTheError()
    {
        Window w;
        auto *field = w.add(new TextField);
        QVERIFY(w.show());
        // Records the texts handed to the validator, which shows both when it ran and what it was
        // given.
        QStringList seen;
        field->setValidator([&seen](const QString &text) -> std::optional<QString> {
            seen.append(text);
            if (text.isEmpty())
                return QStringLiteral("Required");
            return std::nullopt;
        });
        // No check while typing: only validate() runs the validator.
        QTest::keyClicks(field->lineEdit(), QStringLiteral("x"));
        // Clears the typed "x" from code, so neither a user's edit nor a programmatic one may have
        // called the validator by the next line.
        field->setText(QString());
        QVERIFY(seen.isEmpty());

        QVERIFY(!field->validate());
        QCOMPARE(field->errorText(), QStringLiteral("Required"));
        // The same label is kept and checked again below, where it must be hidden once the error
        // is gone.
        auto *message = field->findChild<Label *>();
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("Required"));
        QCOMPARE(message->resolvedStyle().color, appColors().danger);

        field->setText(QStringLiteral("ok"));
        QVERIFY(field->validate());
        QVERIFY(!field->errorText());
        QVERIFY(!message->isVisible());
        // Two calls of validate() leave two entries: the empty text that failed and the "ok" that
        // passed.
        QCOMPARE(seen, (QStringList{QString(), QStringLiteral("ok")}));
        // Without a validator every text passes.
        auto *plain = w.add(new TextField);
        QVERIFY(plain->validate());
    }

    void enterMovesOnOrSubmits()
    {
        Window w;
        auto *first = w.add(new AuthTextField({.label = QStringLiteral("Email"),
                                               .icon = icons::mailOutline,
                                               .textInputAction = TextInputAction::next}));
        QStringList submitted;
        // Has both "next" and a submit handler, to show which of them Enter follows. The third
        // field gives "next" somewhere to go, so a wrong move would be seen.
        auto *second = w.add(new AuthTextField(
            {.label = QStringLiteral("Password"),
             .icon = icons::lockOutline,
             .obscure = true,
             .textInputAction = TextInputAction::next,
             .onSubmitted = [&submitted](const QString &text) { submitted.append(text); }}));
        auto *third = w.add(new AuthTextField({.label = QStringLiteral("Code"), .icon = icons::lockOutline}));
        QVERIFY(w.show());

        first->lineEdit()->setFocus();
        QTRY_VERIFY(first->lineEdit()->hasFocus());
        QTest::keyClick(first->lineEdit(), Qt::Key_Return);
        // The focus skips nothing but the first field's own controls: the password input, not
        // a button.
        QTRY_VERIFY(second->lineEdit()->hasFocus());
        QVERIFY(submitted.isEmpty());

        // The blank in the middle shows that the handler gets the text just as it was typed.
        QTest::keyClicks(second->lineEdit(), QStringLiteral("pa ss"));
        // Key_Enter is the key on the number pad and Key_Return the main one; between them the
        // fields in this test get both.
        QTest::keyClick(second->lineEdit(), Qt::Key_Enter);
        QCOMPARE(submitted, QStringList{QStringLiteral("pa ss")});
        QVERIFY(second->lineEdit()->hasFocus());  // onSubmitted wins over "next"

        // Without an action Enter does nothing.
        third->lineEdit()->setFocus();
        QTRY_VERIFY(third->lineEdit()->hasFocus());
        QTest::keyClick(third->lineEdit(), Qt::Key_Return);
        QVERIFY(third->lineEdit()->hasFocus());
    }

    void formValidatesAllAndChainsFocus()
    {
        Window w;
        const auto required = [](const QString &t) -> std::optional<QString> {
            return t.isEmpty() ? std::optional<QString>(QStringLiteral("Required")) : std::nullopt;
        };
        auto *a = w.add(new AuthTextField({.label = QStringLiteral("A"), .icon = icons::personOutline,
                                           .textInputAction = TextInputAction::next, .validator = required}));
        // Sits between a and b, so the order of creation alone would lead from a to the filler.
        // That makes the effect of chainFocus() visible below.
        auto *filler = w.add(new TextField);  // not in the form
        auto *b = w.add(new AuthTextField({.label = QStringLiteral("B"), .icon = icons::personOutline,
                                           .validator = required}));
        QVERIFY(w.show());
        Form form;
        // The form is given the AuthTextField but works with the TextField inside it, which is why
        // firstInvalid() is compared with field().
        form.add(a);
        form.add(b);
        QCOMPARE(form.fields().size(), 2);

        QVERIFY(!form.validate());
        QVERIFY(a->field()->errorText());
        QVERIFY(b->field()->errorText());  // every error shows, not only the first
        QCOMPARE(form.firstInvalid(), a->field());
        a->setText(QStringLiteral("x"));
        // The second run must forget the old result: a passes now, so the first invalid field
        // moves on to b although b's text has not changed.
        QVERIFY(!form.validate());
        QCOMPARE(form.firstInvalid(), b->field());
        b->setText(QStringLiteral("y"));
        QVERIFY(form.validate());
        QVERIFY(!form.firstInvalid());

        // From here Enter in a goes to b by the form's order, which is a, b.
        form.chainFocus();
        a->lineEdit()->setFocus();
        QTRY_VERIFY(a->lineEdit()->hasFocus());
        QTest::keyClick(a->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(b->lineEdit()->hasFocus());  // the form's order, past the filler
        Q_UNUSED(filler);
    }

    // --- AuthTextField ---

    void plainFieldHasNoToggle()
    {
        // Nothing is shown here: the toggle, echo mode, hints and caption must be right as soon as
        // the constructor is done.
        AuthTextField field({.label = QStringLiteral("Name"), .icon = icons::personOutline});
        QVERIFY(!field.visibilityToggle());
        QVERIFY(!field.obscured());
        QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Normal);
        // The label goes into the caption, not into the placeholder, which stays empty unless a
        // hint is given.
        QCOMPARE(field.lineEdit()->placeholderText(), QString());
        QCOMPARE(field.field()->keyboardType(), KeyboardType::text);
        QCOMPARE(field.lineEdit()->inputMethodHints(), Qt::ImhNone);
        QCOMPARE(field.caption()->text(), QStringLiteral("Name"));
        QCOMPARE(field.caption()->resolvedStyle().font.weight(), QFont::DemiBold);
        QCOMPARE(field.caption()->resolvedStyle().color, appColors().textPrimary);
    }

    void toggleFlipsVisibilityAndIcon()
    {
        Window w;
        auto *field = w.add(new AuthTextField(passwordParams()));
        QVERIFY(w.show());
        field->setText(QStringLiteral("secret"));
        // The first text names the toggle while the password is hidden and the second while it is
        // readable, so the name tells what a press will do.
        field->setVisibilityTooltips(QStringLiteral("Show"), QStringLiteral("Hide"));
        IconButton *toggle = field->visibilityToggle();
        QVERIFY(toggle && toggle->isVisible());
        QVERIFY(field->obscured());
        QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Password);
        // The icon follows the same rule as the name: visibility while the text is hidden,
        // visibilityOff while it is shown.
        QCOMPARE(toggle->icon(), icons::visibility);
        // Besides the echo mode, the input method is told that the text is hidden and sensitive,
        // so that on-screen keyboards can act on it.
        QVERIFY(field->lineEdit()->inputMethodHints().testFlags(Qt::ImhHiddenText | Qt::ImhSensitiveData));
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Show"));
        QCOMPARE(toggle->toolTip(), toggle->accessibleName());

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!field->obscured());
        QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(toggle->icon(), icons::visibilityOff);
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Hide"));
        // The hint has to go along with the echo mode, or the input method would still take the
        // text for hidden.
        QVERIFY(!field->lineEdit()->inputMethodHints().testFlag(Qt::ImhHiddenText));
        // Switching the echo mode must leave the typed text alone, in both directions.
        QCOMPARE(field->text(), QStringLiteral("secret"));

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(field->obscured());
        QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(toggle->icon(), icons::visibility);
        QCOMPARE(field->text(), QStringLiteral("secret"));
    }

    void keyboardKindsAndAutofill()
    {
        AuthTextField email({.label = QStringLiteral("Email"), .icon = icons::mailOutline,
                             .hint = QStringLiteral("you@example.com"),
                             .keyboardType = KeyboardType::emailAddress,
                             .autofillHints = {QStringLiteral("email")}});
        // The keyboard kind is passed on to Qt as an input method hint; the plain text kind,
        // checked above, adds none.
        QCOMPARE(email.lineEdit()->inputMethodHints(), Qt::ImhEmailCharactersOnly);
        QCOMPARE(email.lineEdit()->placeholderText(), QStringLiteral("you@example.com"));
        QCOMPARE(email.autofillHints(), QStringList{QStringLiteral("email")});
        QCOMPARE(email.field()->autofillHints(), QStringList{QStringLiteral("email")});
        // The accessible name comes from the label and not from the example address shown as the
        // hint.
        QCOMPARE(email.lineEdit()->accessibleName(), QStringLiteral("Email"));
    }

    // --- Buttons ---

    void loadingButtonIgnoresPressesAndShowsOnlyTheSpinner()
    {
        Window w;
        int presses = 0;
        auto *button = w.add(new LoadingButton(QStringLiteral("Sign in"), [&presses] { ++presses; }));
        QVERIFY(w.show());
        QVERIFY(button->isEnabled());
        QVERIFY(!button->spinner()->isVisible());
        QVERIFY(button->labelShown());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(presses, 1);

        // Loading disables the button and swaps the label for the spinner, so both conditions are
        // checked together.
        button->setLoading(true);
        QVERIFY(!button->isEnabled());
        QVERIFY(button->spinner()->isVisible());
        QVERIFY(!button->labelShown());
        QCOMPARE(button->spinner()->size(), QSize(22, 22));
        QCOMPARE(button->spinner()->progressStyle().stroke, 2.4);
        QCOMPARE(button->spinner()->progressStyle().color, QColor(Qt::white));
        // The spinner sits in the middle of the button, in the place of the label.
        QCOMPARE(button->spinner()->geometry().center(), button->rect().center());
        // Tries the mouse, the keyboard and a call from code. They must all be ignored while
        // loading, so the count stays at 1.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        button->click();
        QCOMPARE(presses, 1);

        button->setLoading(false);
        QVERIFY(!button->spinner()->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        // One press before loading and one after it make 2; presses made in between must not be
        // delivered late.
        QCOMPARE(presses, 2);
    }

    void filledButtonLabelColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("background");
        QTest::addColumn<QRgb>("label");
        QTest::newRow("light") << false << QRgb(0xFF4F5BD5) << QRgb(0xFFFFFFFF);
        QTest::newRow("dark") << true << QRgb(0xFF8F98FF) << QRgb(0xFF0E1424);
    }
    void filledButtonLabelColours()
    {
        QFETCH(bool, dark);
        QFETCH(QRgb, background);
        QFETCH(QRgb, label);
        ThemeScope::instance().setTheme(dark ? AppTheme::dark() : AppTheme::light(), false);
        Window w;
        // The empty braces give the button an empty handler, which is enough because this test
        // does not press it.
        auto *button = w.add(new LoadingButton(QStringLiteral("Sign in"), {}));
        QVERIFY(w.show());
        const ButtonStyle st = button->buttonStyle();
        QCOMPARE(st.background.rgba(), background);
        QCOMPARE(st.foreground.rgba(), label);
        QCOMPARE(st.radius, 12.0);
        // Painted: the body is the brand colour and the label's colour occurs in it.
        const QImage shot = button->grab().toImage();
        // Three pixels below the top edge, half-way along, is inside the body, away from the
        // rounded corners and above the label.
        QVERIFY(near(shot.pixel(button->width() / 2, 3), background));
        // Looks for one pixel close to the label colour and stops at the first, because where the
        // glyphs fall depends on the font. Pixels at glyph edges are blended, so a match comes
        // from a fully covered one.
        bool labelFound = false;
        for (int x = 0; x < shot.width() && !labelFound; ++x)
            for (int y = 0; y < shot.height() && !labelFound; ++y)
                labelFound = near(shot.pixel(x, y), label);
        QVERIFY(labelFound);
    }

    void iconButtonTooltipIsItsName()
    {
        IconButton button(icons::logout, QStringLiteral("Sign out"));
        QCOMPARE(button.toolTip(), QStringLiteral("Sign out"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Sign out"));
        // Changing the tooltip later, as when the language changes, must change the accessible
        // name too: an icon has no text of its own to read out.
        button.setTooltip(QStringLiteral("Kijelentkezés"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Kijelentkezés"));
        // The button has to be reachable by keyboard, not just by mouse.
        QVERIFY(button.focusPolicy() & Qt::TabFocus);
    }

    void tabReachesEveryControlInOrder()
    {
        Window w;
        auto *email = w.add(new AuthTextField({.label = QStringLiteral("Email"), .icon = icons::mailOutline}));
        auto *password = w.add(new AuthTextField(passwordParams()));
        auto *link = w.add(new TextButton(QStringLiteral("Forgot password?")));
        auto *button = w.add(new LoadingButton(QStringLiteral("Sign in"), {}));
        QVERIFY(w.show());
        email->lineEdit()->setFocus();
        QTRY_VERIFY(email->lineEdit()->hasFocus());
        // Starts after the email input, where the focus is put first. The password's toggle is a
        // stop of its own, the email field has none, and the last step wraps round to the email
        // input.
        const QList<QWidget *> expected = {password->lineEdit(), password->visibilityToggle(), link, button,
                                           email->lineEdit()};
        for (QWidget *next : expected) {
            // The key goes to whatever has the focus, so a step can be trusted because the
            // previous one confirmed its widget.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), next);
        }
    }

    // --- Message bars ---

    void showReplacingDismissesShownAndQueued()
    {
        Window w;
        auto *surface = w.add(new QWidget);
        // A child of the surface without a host of its own, so of() has to look upwards through
        // the parents to find one.
        auto *inner = new QWidget(surface);
        QVERIFY(w.show());
        MessageBarHost *host = MessageBarHost::install(surface);
        QCOMPARE(MessageBarHost::of(inner), host);
        // Installing again on the same surface gives the existing host, not a second one with its
        // own queue.
        QCOMPARE(MessageBarHost::install(surface), host);

        host->enqueue(QStringLiteral("first"));
        host->enqueue(QStringLiteral("second"));
        QCOMPARE(host->currentText(), QStringLiteral("first"));
        QCOMPARE(host->queued(), QStringList{QStringLiteral("second")});

        // Replaces the bar on show and drops the waiting "second", which would otherwise appear
        // after "latest".
        host->showReplacing(QStringLiteral("latest"));
        QCOMPARE(host->currentText(), QStringLiteral("latest"));
        QVERIFY(host->queued().isEmpty());
        host->showReplacing(QStringLiteral("again"));
        QCOMPARE(host->currentText(), QStringLiteral("again"));
        // The current text changes at once, but replaced bars may need some turns of the event
        // loop before they are deleted.
        QTRY_COMPARE(surface->findChildren<MessageBar *>().size(), 1);  // older bars are gone

        MessageBar *bar = host->currentBar();
        QVERIFY(bar->isVisible());
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With a height
        // of 300 and a margin of 16, say, the bar ends at row 283 and rows 284 to 299 stay free.
        QCOMPARE(bar->geometry().bottom(), surface->height() - bar->barStyle().margin - 1);
        QCOMPARE(bar->geometry().center().x(), surface->rect().center().x());
        QCOMPARE(bar->barStyle().background, currentTheme().color(&material::ColorScheme::inverseSurface));
    }

    void enqueueWaitsForTheCurrentBar()
    {
        Window w;
        auto *surface = w.add(new QWidget);
        QVERIFY(w.show());
        MessageBarHost *host = MessageBarHost::install(surface);
        // Counts bars as they come on show, which tells a text that is merely queued from one that
        // is displayed.
        QSignalSpy shown(host, &MessageBarHost::barShown);
        host->enqueue(QStringLiteral("one"));
        host->enqueue(QStringLiteral("two"));
        QCOMPARE(shown.count(), 1);
        // Hides the bar by hand instead of waiting for its time to run out; the next text in the
        // queue takes its place at once.
        host->hideCurrent();
        QCOMPARE(host->currentText(), QStringLiteral("two"));
        host->hideCurrent();
        // With nothing left in the queue, hiding leaves no current bar, and barShown is not
        // emitted a third time.
        QCOMPARE(host->currentText(), QString());
        QCOMPARE(shown.count(), 2);
        host->enqueue(QStringLiteral("three"));
        host->clear();
        QVERIFY(!host->currentBar());
        QVERIFY(host->queued().isEmpty());
        QCOMPARE(currentTheme().messageBar.durationMs, 4000);
    }

    // Asking for a host where none is installed makes one on the top-level window, and asking
    // again gives the same one. A null widget has no window, so the result is null.
    void windowBecomesTheSurfaceWhenNoneIs()
    {
        Window w;
        auto *leaf = w.add(new QWidget);
        MessageBarHost *host = MessageBarHost::of(leaf);
        QVERIFY(host);
        QCOMPARE(host->surface(), w.root.get());
        QCOMPARE(MessageBarHost::of(leaf), host);
        QVERIFY(!MessageBarHost::of(nullptr));
    }

    // --- AuthShell ---

    void shellColumnNeverWiderThan420_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("columnWidth");
        QTest::newRow("very wide") << 2400 << 420;
        // The column leaves 48 pixels free at the sides: 468 - 48 is exactly 420, while 360 - 48
        // gives 312 in the narrow row. At 2400 there would be room for more, and the limit of 420
        // applies.
        QTest::newRow("just wide enough") << 468 << 420;
        QTest::newRow("narrow") << 360 << 312;
    }
    void shellColumnNeverWiderThan420()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, columnWidth);
        auto *child = new QWidget;
        child->setMinimumHeight(40);
        AuthShell shell(QStringLiteral("Title"), QStringLiteral("Subtitle"), child);
        shell.resize(windowWidth, 900);
        shell.show();
        // Being exposed is enough here, since the layout is measured and the focus plays no part.
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QTRY_COMPARE(shell.column()->width(), columnWidth);
        QCOMPARE(child->width(), columnWidth);  // the content stretches to the column
        const int left = shell.column()->mapTo(&shell, QPoint(0, 0)).x();
        // For a window of 2400 the left edge is expected at (2400 - 420) / 2 = 990, and for 360 at
        // 24. One pixel of slack covers rounding.
        QVERIFY(qAbs(left - (windowWidth - columnWidth) / 2) <= 1);  // centred
        QCOMPARE(shell.brandMark()->mapTo(shell.column(), QPoint(0, 0)).x(), 0);  // brand mark at the left
        QVERIFY(shell.brandMark()->width() < columnWidth);  // as narrow as its content
        // The shell brings its own message bar host, so a widget inside it finds that one and none
        // is created on demand.
        QCOMPARE(MessageBarHost::of(child), shell.messageBars());
        QCOMPARE(shell.messageBars()->surface(), &shell);
    }

    void shellStylesAndScrolls()
    {
        auto *child = new QWidget;
        // Taller than the 400 pixels the window gets below, so that the shell has to scroll.
        child->setMinimumHeight(600);
        AuthShell shell(QStringLiteral("Welcome back"), QStringLiteral("Sign in"), child);
        // Styles and the logo can be read before the shell is shown; the size and scroll checks
        // further down need it on screen.
        QCOMPARE(shell.titleLabel()->resolvedStyle().font.family(), QStringLiteral("Sora"));
        QCOMPARE(shell.titleLabel()->resolvedStyle().font.pixelSize(), 30);
        QCOMPARE(shell.subtitleLabel()->resolvedStyle().color, appColors().textSecondary);
        QCOMPARE(shell.subtitleLabel()->resolvedStyle().font.pixelSize(), 16);
        QCOMPARE(shell.brandMark()->name()->text(), QStringLiteral("MerovaneCRM"));
        QCOMPARE(shell.brandMark()->logo()->height(), 36);
        QVERIFY(!shell.brandMark()->logo()->isNull());
        // Crisp on HiDPI: the bitmap has as many device pixels as the ratio asks.
        QCOMPARE(shell.brandMark()->logo()->scaledFor(2.0).height(), 72);

        shell.resize(500, 400);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QScrollBar *bar = shell.scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // The whole frame scrolls, the brand mark with it.
        QVERIFY(shell.scrollArea()->widget()->isAncestorOf(shell.brandMark()));
        // Now the frame fits with room to spare, so the scroll range must shrink back to nothing.
        shell.resize(500, 2000);
        QTRY_COMPARE(bar->maximum(), 0);
        // With room to spare the column sits in the middle.
        const int top = shell.column()->mapTo(&shell, QPoint(0, 0)).y();
        // The free space below the column, to be compared with the space above it; an odd
        // remainder may leave them one pixel apart.
        const int bottom = shell.height() - top - shell.column()->height();
        QVERIFY(qAbs(top - bottom) <= 1);
    }

    void shellReplacesItsChild()
    {
        // QPointer turns null when its widget is deleted, which is how the test sees that the
        // shell disposes of a child it no longer shows.
        QPointer<QWidget> first = new QWidget;
        AuthShell shell(QStringLiteral("T"), QStringLiteral("S"), first);
        auto *second = new QWidget;
        shell.setChild(second);
        QCOMPARE(shell.child(), second);
        QTRY_VERIFY(!first);
        shell.setTitle(QStringLiteral("New"));
        QCOMPARE(shell.titleLabel()->text(), QStringLiteral("New"));
    }

    // --- Dialogs and sheets ---

    void dialogResolvesWithTheClosingValue()
    {
        Window w;
        QVERIFY(w.show());
        auto *content = new QWidget;
        auto *ok = new TextButton(QStringLiteral("OK"), content);
        new QVBoxLayout(content);
        content->layout()->addWidget(ok);
        // The overlay is looked up at the click and not here, because it does not exist until
        // Dialog::open() below. Using content as the context ends the connection along with it.
        connect(ok, &TextButton::clicked, content, [content] { ModalOverlay::of(content)->close(true); });
        // The dialog is already on show when open() returns, before the task is waited for, so the
        // lines below can act on it.
        auto task = Dialog::open<bool>(w.root.get(), content);
        auto *overlay = ModalOverlay::of(content);
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(overlay->parentWidget(), w.root.get());
        QTRY_COMPARE(QApplication::focusWidget(), ok);  // the focus moves into the dialog
        QTest::mouseClick(ok, Qt::LeftButton);
        // The value given to close() comes out of the task in an optional, which keeps an answer
        // apart from a dismissal.
        const std::optional<bool> result = QCoro::waitFor(task);
        QCOMPARE(result, std::optional<bool>(true));
    }

    void escapeAndScrimDismiss_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("useEscape");
        QTest::newRow("dialog, Escape") << false << true;
        QTest::newRow("dialog, scrim") << false << false;
        QTest::newRow("sheet, Escape") << true << true;
        QTest::newRow("sheet, scrim") << true << false;
    }
    void escapeAndScrimDismiss()
    {
        QFETCH(bool, sheet);
        QFETCH(bool, useEscape);
        Window w;
        // Holds the focus before the overlay opens, so that there is a place for it to return to.
        auto *before = w.add(new TextField);
        QVERIFY(w.show(QSize(600, 500)));
        before->lineEdit()->setFocus();
        QTRY_VERIFY(before->lineEdit()->hasFocus());
        auto *content = new QWidget;
        auto *field = new TextField(content);
        content->setMinimumSize(200, 120);
        auto task = sheet ? BottomSheet::open<bool>(w.root.get(), content) : Dialog::open<bool>(w.root.get(), content);
        // A QPointer, because the overlay is expected to be deleted after closing and a plain
        // pointer could not show that.
        QPointer<ModalOverlay> overlay = ModalOverlay::of(content);
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        // Escape is sent to the input inside the content, so it has to find its way from there to
        // the overlay. The click at (3, 3) hits the top left corner, clear of a centred dialog and
        // of a sheet at the bottom.
        if (useEscape)
            QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
        else
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
        // A dismissal gives nullopt and not false, so callers can tell "no answer" from "no".
        QCOMPARE(QCoro::waitFor(task), std::nullopt);
        QTRY_VERIFY(!overlay);
        QTRY_VERIFY(before->lineEdit()->hasFocus());  // the focus goes back where it was
    }

    void undismissibleDialogIgnoresEscapeAndScrim()
    {
        Window w;
        QVERIFY(w.show(QSize(600, 500)));
        auto *content = new QWidget;
        content->setMinimumSize(200, 100);
        // The last argument makes the dialog undismissible: Escape and a click on the scrim do
        // nothing, but close() with a value still ends it.
        auto task = Dialog::open<QString>(w.root.get(), content, false);
        auto *overlay = ModalOverlay::of(content);
        QTest::keyClick(overlay, Qt::Key_Escape);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!overlay->isClosed());
        overlay->close(QStringLiteral("done"));
        QCOMPARE(QCoro::waitFor(task), std::optional<QString>(QStringLiteral("done")));
    }

    void overlayGoneBeforeClosingGivesNothing()
    {
        Window w;
        QVERIFY(w.show());
        auto *content = new QWidget;
        auto task = BottomSheet::open<bool>(w.root.get(), content);
        // Deletes the overlay without closing it, as happens when its window goes away. The task
        // has to finish all the same, or the wait below would not return.
        delete ModalOverlay::of(content);
        QCOMPARE(QCoro::waitFor(task), std::nullopt);
    }

    void tabStaysInsideTheDialog()
    {
        Window w;
        auto *outside = w.add(new TextButton(QStringLiteral("Outside")));
        QVERIFY(w.show(QSize(600, 500)));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *a = new TextButton(QStringLiteral("A"));
        auto *b = new TextButton(QStringLiteral("B"));
        column->addWidget(a);
        column->addWidget(b);
        auto task = Dialog::open<bool>(w.root.get(), content);
        QTRY_COMPARE(QApplication::focusWidget(), a);
        // Three steps from a go to b, round to a, and to b again. The button outside comes first
        // in the window, so a focus that leaked out would show up here.
        for (QWidget *next : {static_cast<QWidget *>(b), static_cast<QWidget *>(a), static_cast<QWidget *>(b)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // The focus is on b after the loop, so one step back must reach a.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), a);
        QVERIFY(!outside->hasFocus());
        // Closes the overlay so that the task can finish; its result is the same nullopt as for
        // Escape.
        ModalOverlay::of(content)->dismiss();
        QCOMPARE(QCoro::waitFor(task), std::nullopt);
    }

    void sheetSitsAtTheBottomWithRoundedTop()
    {
        Window w;
        QVERIFY(w.show(QSize(900, 700)));
        auto *content = new QWidget;
        content->setFixedHeight(240);
        auto task = BottomSheet::open<bool>(w.root.get(), content);
        // of() gives the common overlay type, and the cast also proves that a sheet was opened.
        auto *sheet = qobject_cast<BottomSheet *>(ModalOverlay::of(content));
        QVERIFY(sheet);
        QCOMPARE(sheet->sheetStyle().radius, 28.0);
        QCOMPARE(sheet->sheetStyle().background, appColors().surface);
        const QRect panel = sheet->panel()->geometry();
        // In a window 700 high the last row is 699, so the panel touches the bottom edge with no
        // gap.
        QCOMPARE(panel.bottom(), w.root->height() - 1);
        // The panel is exactly as high as its content, 240, while its width stops at 640 although
        // the window offers 900.
        QCOMPARE(panel.height(), 240);
        QCOMPARE(panel.width(), 640);
        // False is an answer like true, so it must arrive as a value and not as nullopt.
        sheet->close(false);
        QCOMPARE(QCoro::waitFor(task), std::optional<bool>(false));
    }

    void confirmGivesTrueOrFalse()
    {
        Window w;
        QVERIFY(w.show(QSize(700, 500)));
        auto task = Dialog::confirm(w.root.get(), QStringLiteral("Title"), QStringLiteral("Body"),
                                    QStringLiteral("Cancel"), QStringLiteral("Sign out"));
        // confirm() builds its own content, so there is no widget of the test to start from and
        // the dialog is found through its parent window.
        auto *overlay = w.root->findChild<Dialog *>();
        QVERIFY(overlay);
        const auto buttons = overlay->findChildren<ButtonBase *>();
        QCOMPARE(buttons.size(), 2);
        // findChildren() follows the order of the children, which puts the cancel button first. A
        // change in how the dialog is built could swap the two.
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);  // cancel
        QCOMPARE(QCoro::waitFor(task), std::optional<bool>(false));
    }

    // --- Primitives ---

    void animationSwitchJumpsToTheEnd()
    {
        Animation a;
        int steps = 0;
        // With animations off, start() runs the step callback once before it returns and goes
        // straight to the end value, so the 500 ms do not pass.
        a.start([&steps] { ++steps; }, 0, 1, 500);
        QCOMPARE(steps, 1);
        QVERIFY(!a.animating());
        QCOMPARE(a.value(1.0), 1.0);

        // The switch applies to the whole process, and the last line of this test turns it off
        // again for the tests that follow.
        Animation::setEnabled(true);
        Animation b;
        b.start([&steps] { ++steps; }, 0, 10, 120, QEasingCurve::Linear);
        QVERIFY(b.animating());
        QTRY_VERIFY(!b.animating());
        // The counter still holds 1 from the first animation, so more than 2 means that the second
        // one made at least two steps on its way.
        QVERIFY(steps > 2);
        Animation::setEnabled(false);
    }

    void spinnerArcGrowsAndShrinks()
    {
        // Sweep is tiny at the start of a path, widest half-way, tiny again at its end.
        const auto [start0, sweep0] = CircularProgressIndicator::arcAt(0);
        // Dividing by 2.0 keeps the half: 666.5 and not 666. At that point the arc spans more than
        // 250 degrees.
        const auto [startMid, sweepMid] = CircularProgressIndicator::arcAt(1333 / 2.0);
        const auto [startEnd, sweepEnd] = CircularProgressIndicator::arcAt(1332);
        QVERIFY(sweep0 < 1);
        QVERIFY(sweepMid > 250);
        QVERIFY(sweepEnd < 5);
        // The start angle has moved on by the end of the path, so the arc travels as well as
        // growing and shrinking.
        QVERIFY(startEnd != start0);
        Q_UNUSED(startMid);
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestWidgetKit)
#include "tst_widget_kit.moc"
