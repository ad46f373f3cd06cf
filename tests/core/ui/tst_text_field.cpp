/*
 * Drives the text fields with real key and mouse events in a shown window, then checks the
 * widgets' state and, for outline and box, the pixels painted. The tests go from a single field's
 * look and validation to Enter handling, forms, the password toggle, accessibility and the Tab
 * order. The theme is shared by the whole process, so it is set anew before each test, and
 * animations are off so that a changed state can be checked without waiting for a transition.
 * Focus does arrive with a delay, so the tests wait for it before they send the next key.
 */
#include "core/theme/theme_scope.h"
#include "core/ui/form.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "core/ui/text_button.h"
#include "core/ui/text_field.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/loading_button.h"
#include "support/test_window.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Designated initializers must keep the order in which Params declares its members; those left out
// take their defaults.
AuthTextField::Params passwordParams()
{
    return {.label = QStringLiteral("Password"), .icon = icons::lockOutline, .obscure = true};
}

} // namespace

// The outlined text field, the sign-in screens' labelled field around it, and forms of them.
class TestTextField : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. With animations on, the painted border could still lag
    // behind its target when the two are compared.
    void initTestCase() { Animation::setEnabled(false); }
    // Runs before every data row as well as every test, so a dark theme set by one row does not
    // leak into the next.
    void init() { ThemeScope::instance().setTheme(AppTheme::light(), false); }

    // Two themes, two pointer positions and four states give 16 rows. Focus alone decides the
    // width and an error overrides the colour: "dark focused error" expects danger at 1.6, not
    // primary.
    void fieldOutlineFollowsState_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("error");
        // A name and not a colour, because the palette to read it from is chosen only when the
        // test body sets the theme.
        QTest::addColumn<QString>("role");  // palette field of the expected colour
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("hovered");  // the pointer over the field changes nothing
        for (bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            for (bool hovered : {false, true}) {
                const char *pointer = hovered ? ", pointer over it" : "";
                QTest::addRow("%s at rest%s", theme, pointer) << dark << false << false << "border" << 1.0 << hovered;
                QTest::addRow("%s focused%s", theme, pointer) << dark << true << false << "primary" << 1.6 << hovered;
                QTest::addRow("%s error%s", theme, pointer) << dark << false << true << "danger" << 1.0 << hovered;
                QTest::addRow("%s focused error%s", theme, pointer) << dark << true << true << "danger" << 1.6 << hovered;
            }
        }
    }

    void fieldOutlineFollowsState()
    {
        QFETCH(bool, dark);
        QFETCH(bool, focused);
        QFETCH(bool, error);
        QFETCH(QString, role);
        QFETCH(double, width);
        QFETCH(bool, hovered);
        // Must come before the palette is read below, or the expected colour would belong to the
        // light theme that init() set.
        ThemeScope::instance().setTheme(dark ? AppTheme::dark() : AppTheme::light(), false);
        const AppPalette &p = appColors();
        const QColor expected = role == QLatin1String("border") ? p.border
                              : role == QLatin1String("primary") ? p.primary
                                                                 : p.danger;
        TestWindow w;
        auto *field = w.add(new TextField);
        // Takes the focus in the rows where the tested field must not have it, so "at rest" does
        // not depend on where a new window puts its focus.
        auto *other = w.add(new TextField);
        QVERIFY(w.show());
        (focused ? field : other)->lineEdit()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(field->isFocusedForEditing(), focused);
        if (error)
            field->setErrorText(QStringLiteral("Wrong"));
        // The height comes from the line edit and not from the middle of the whole field, as the
        // error label is a child of the field too.
        const QPoint inside(field->width() / 2, field->lineEdit()->geometry().center().y());
        if (hovered) {
            QTest::mouseMove(field, inside);
            // Waits until the move has arrived; otherwise the border could be checked before the
            // field knows of the pointer.
            QTRY_VERIFY(field->underMouse());
        } else {
            // Parks the pointer in the window's corner, so that it is not left over the field by
            // an earlier row.
            QTest::mouseMove(w.root.get(), QPoint(1, 1));
        }

        // The target follows from the state and the painted one is what the field draws; without
        // animation they must agree at once.
        QCOMPARE(field->targetBorder(), (BorderSide{expected, width}));
        QCOMPARE(field->paintedBorder(), field->targetBorder());
        // And that is what reaches the screen: the outline's outermost pixel column is fully
        // covered by the stroke, at any of the widths.
        const QRgb painted = pixelAt(field, QPoint(0, field->lineEdit()->geometry().center().y()));
        QVERIFY2(near(painted, expected.rgba()), qPrintable(QColor(painted).name() + " vs " + expected.name()));
    }

    void fieldBoxFollowsTheme()
    {
        TestWindow w;
        auto *field = w.add(new TextField);
        QVERIFY(w.show());
        // Half the width across and 8 pixels down: well inside the widest outline of 1.6, in a
        // field that holds no text.
        const QPoint inside(field->width() / 2, 8);
        QVERIFY(near(pixelAt(field, inside), 0xFFFFFFFF));
        // Switches the theme under a visible field, which has to repaint itself without being
        // built again.
        ThemeScope::instance().setTheme(AppTheme::dark(), false);
        QVERIFY(near(pixelAt(field, inside), 0xFF0F1628));
        // The line edit takes its placeholder colour from its own palette, so the new theme has to
        // reach that palette and not only the painted box.
        QCOMPARE(field->lineEdit()->palette().color(QPalette::PlaceholderText), appColors().textSecondary);
    }

    void validateShowsAndClearsTheError()
    {
        TestWindow w;
        auto *field = w.add(new TextField);
        QVERIFY(w.show());
        QStringList seen;
        // Records every text it is asked about, so the test can tell when and how often it ran.
        // std::nullopt means valid; a string is the error to show.
        field->setValidator([&seen](const QString &text) -> std::optional<QString> {
            seen.append(text);
            if (text.isEmpty())
                return QStringLiteral("Required");
            return std::nullopt;
        });
        // No check while typing: only validate() runs the validator.
        QTest::keyClicks(field->lineEdit(), QStringLiteral("x"));
        // Together with the typed "x" this covers edits by the user and by code, and leaves the
        // field empty for the validate() below.
        field->setText(QString());
        QVERIFY(seen.isEmpty());

        QVERIFY(!field->validate());
        QCOMPARE(field->errorText(), QStringLiteral("Required"));
        // The pointer is used again after the error is cleared, so the label must then be hidden
        // and not deleted.
        auto *message = field->findChild<Label *>();
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("Required"));
        QCOMPARE(message->resolvedStyle().color, appColors().danger);

        field->setText(QStringLiteral("ok"));
        QVERIFY(field->validate());
        QVERIFY(!field->errorText());
        QVERIFY(!message->isVisible());
        // Exactly one entry for each validate() call: the empty text, then "ok". Setting the text
        // in between added none.
        QCOMPARE(seen, (QStringList{QString(), QStringLiteral("ok")}));
        // Without a validator every text passes.
        auto *plain = w.add(new TextField);
        QVERIFY(plain->validate());
    }

    // Covers three set-ups: "next" alone moves the focus, "next" with onSubmitted submits and
    // stays, and a field with neither ignores Enter.
    void enterMovesOnOrSubmits()
    {
        TestWindow w;
        auto *first = w.add(new AuthTextField({.label = QStringLiteral("Email"),
                                               .icon = icons::mailOutline,
                                               .textInputAction = TextInputAction::next}));
        QStringList submitted;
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

        // The blank shows that the text is handed over as typed, and the obscured field must pass
        // on the characters themselves, not their mask.
        QTest::keyClicks(second->lineEdit(), QStringLiteral("pa ss"));
        // Key_Enter is the keypad's key; the first field was sent Key_Return, so both are covered.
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
        TestWindow w;
        const auto required = [](const QString &t) -> std::optional<QString> {
            return t.isEmpty() ? std::optional<QString>(QStringLiteral("Required")) : std::nullopt;
        };
        auto *a = w.add(new AuthTextField({.label = QStringLiteral("A"), .icon = icons::personOutline,
                                           .textInputAction = TextInputAction::next, .validator = required}));
        // Stands between a and b in the window, so Enter in a reaches b only if the form's own
        // order is followed.
        auto *filler = w.add(new TextField);  // not in the form
        auto *b = w.add(new AuthTextField({.label = QStringLiteral("B"), .icon = icons::personOutline,
                                           .validator = required}));
        QVERIFY(w.show());
        Form form;
        form.add(a);
        form.add(b);
        // Counts the two added fields; the filler must not slip in through the window.
        QCOMPARE(form.fields().size(), 2);

        QVERIFY(!form.validate());
        QVERIFY(a->field()->errorText());
        QVERIFY(b->field()->errorText());  // every error shows, not only the first
        // The form reports the inner TextField, not the AuthTextField that was added to it, and
        // the earliest one when several fail.
        QCOMPARE(form.firstInvalid(), a->field());
        // The first invalid field moves on as texts are filled in: a while both are empty, b once
        // a holds "x", none once b holds "y". The form is validated again after each change,
        // before it is asked.
        a->setText(QStringLiteral("x"));
        QVERIFY(!form.validate());
        QCOMPARE(form.firstInvalid(), b->field());
        b->setText(QStringLiteral("y"));
        QVERIFY(form.validate());
        QVERIFY(!form.firstInvalid());

        // Called after both fields were added, since it links the fields the form holds.
        form.chainFocus();
        a->lineEdit()->setFocus();
        QTRY_VERIFY(a->lineEdit()->hasFocus());
        QTest::keyClick(a->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(b->lineEdit()->hasFocus());  // the form's order, past the filler
        Q_UNUSED(filler);
    }

    // Reads properties only, so the field needs no window. visibilityToggle() is null for a field
    // that is not obscured, which callers have to check.
    void plainFieldHasNoToggle()
    {
        AuthTextField field({.label = QStringLiteral("Name"), .icon = icons::personOutline});
        QVERIFY(!field.visibilityToggle());
        QVERIFY(!field.obscured());
        QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(field.lineEdit()->placeholderText(), QString());
        QCOMPARE(field.field()->keyboardType(), KeyboardType::text);
        QCOMPARE(field.lineEdit()->inputMethodHints(), Qt::ImhNone);
        QCOMPARE(field.caption()->text(), QStringLiteral("Name"));
        QCOMPARE(field.caption()->resolvedStyle().font.weight(), QFont::DemiBold);
        QCOMPARE(field.caption()->resolvedStyle().color, appColors().textPrimary);
    }

    // Icon and name tell what a click will do, not the present state: "Show" while the text is
    // hidden, "Hide" while it is readable. The second click must bring back the first state.
    void toggleFlipsVisibilityAndIcon()
    {
        TestWindow w;
        auto *field = w.add(new AuthTextField(passwordParams()));
        QVERIFY(w.show());
        field->setText(QStringLiteral("secret"));
        field->setVisibilityTooltips(QStringLiteral("Show"), QStringLiteral("Hide"));
        // Kept across both clicks, so the same button must change its icon and name; replacing it
        // would leave this pointer dangling.
        IconButton *toggle = field->visibilityToggle();
        QVERIFY(toggle && toggle->isVisible());
        QVERIFY(field->obscured());
        QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(toggle->icon(), icons::visibility);
        // Echo mode only affects the drawing; these hints tell an input method to treat the text
        // as hidden and sensitive. Once the text is revealed, the hidden hint must be gone.
        QVERIFY(field->lineEdit()->inputMethodHints().testFlags(Qt::ImhHiddenText | Qt::ImhSensitiveData));
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Show"));
        QCOMPARE(toggle->toolTip(), toggle->accessibleName());

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!field->obscured());
        QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(toggle->icon(), icons::visibilityOff);
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Hide"));
        QVERIFY(!field->lineEdit()->inputMethodHints().testFlag(Qt::ImhHiddenText));
        // Switching the echo mode must not clear or alter what was typed.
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
        // An exact comparison: the keyboard type must add this one hint and no other.
        QCOMPARE(email.lineEdit()->inputMethodHints(), Qt::ImhEmailCharactersOnly);
        QCOMPARE(email.lineEdit()->placeholderText(), QStringLiteral("you@example.com"));
        QCOMPARE(email.autofillHints(), QStringList{QStringLiteral("email")});
        // The hints must reach the inner field as well as the outer one they were given to.
        QCOMPARE(email.field()->autofillHints(), QStringList{QStringLiteral("email")});
        // The label becomes the input's accessible name, as the caption itself is a separate
        // widget.
        QCOMPARE(email.lineEdit()->accessibleName(), QStringLiteral("Email"));
    }

    // A screen reader (and a test looking for the focused object) finds one focused object, the
    // line edit: a text field named by its purpose. The frames around it, whose focus proxy it
    // is, say nothing of the focus; before, each reported itself focused as an unnamed filler.
    void onlyTheLineEditIsTheFocusedObject_data()
    {
        QTest::addColumn<bool>("captioned");
        QTest::newRow("text field") << false;
        QTest::newRow("captioned field") << true;
    }

    void onlyTheLineEditIsTheFocusedObject()
    {
        QFETCH(bool, captioned);
        TestWindow w;
        // A second control able to take the focus, so the line edit is not merely the only
        // candidate.
        w.add(new TextButton(QStringLiteral("Before")));
        QWidget *frame = nullptr;
        QLineEdit *edit = nullptr;
        if (captioned) {
            auto *field = w.add(new AuthTextField(passwordParams()));
            frame = field;
            edit = field->lineEdit();
        } else {
            auto *field = w.add(new TextField);
            // A bare field has no caption to take a name from, so its user has to name the line
            // edit.
            field->lineEdit()->setAccessibleName(QStringLiteral("Enter the 6-digit code."));
            frame = field;
            edit = field->lineEdit();
        }
        QVERIFY(w.show());
        // The focus is given to the frame, and its focus proxy must pass it on to the line edit.
        frame->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), edit);

        QList<QWidget *> focused;
        // The search is recursive, so it covers the frame, the inner field of a captioned one and
        // their buttons, and would catch each widget that claims the focus.
        for (QWidget *widget : w.root->findChildren<QWidget *>()) {
            if (QAccessible::queryAccessibleInterface(widget)->state().focused)
                focused << widget;
        }
        QCOMPARE(focused, QList<QWidget *>{edit});
        // The captioned case is an obscured field, and it too must report itself as editable text,
        // named by its label.
        QAccessibleInterface *text = QAccessible::queryAccessibleInterface(edit);
        QCOMPARE(text->role(), QAccessible::EditableText);
        QCOMPARE(text->text(QAccessible::Name),
                 captioned ? QStringLiteral("Password") : QStringLiteral("Enter the 6-digit code."));
    }

    void tabReachesEveryControlInOrder()
    {
        TestWindow w;
        auto *email = w.add(new AuthTextField({.label = QStringLiteral("Email"), .icon = icons::mailOutline}));
        auto *password = w.add(new AuthTextField(passwordParams()));
        auto *link = w.add(new TextButton(QStringLiteral("Forgot password?")));
        auto *button = w.add(new LoadingButton(QStringLiteral("Sign in"), {}));
        QVERIFY(w.show());
        email->lineEdit()->setFocus();
        QTRY_VERIFY(email->lineEdit()->hasFocus());
        // The visibility toggle is a stop of its own, right after its input. The last entry checks
        // that Tab on the final button wraps round to the first field.
        const QList<QWidget *> expected = {password->lineEdit(), password->visibilityToggle(), link, button,
                                           email->lineEdit()};
        for (QWidget *next : expected) {
            // The key goes to whichever widget has the focus now, so each step relies on the wait
            // below having confirmed the one before it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), next);
        }
    }
};

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestTextField)
#include "tst_text_field.moc"
