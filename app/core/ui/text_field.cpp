/*
 * Builds a text input from a painted box that holds a QLineEdit, with an error label stacked under
 * it. The box, the line edit and the layout code read fieldStyle() each time they paint or place
 * things, so restyle() has to push only the font, the label's margins and the box height. Changes
 * of focus, enabled state and error meet in stateChanged(), which starts the border animation that
 * repaints the box. The text, placeholder and autofill hints are stored in the line edit itself,
 * and Enter is handled by onReturn().
 */
#include "core/ui/text_field.h"

#include "core/theme/theme_scope.h"
#include "core/ui/field_frame_accessible.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QVBoxLayout>

namespace {

// QLineEdit keeps a fixed 2 px between its edge and the text.
constexpr int kLineEditMargin = 2;
constexpr int kTrailingTarget = 40;

// Colour and width move together: between widths 1 and 2, t = 0.25 gives 1.25.
BorderSide lerpBorder(const BorderSide &a, const BorderSide &b, double t)
{
    return {lerpColor(a.color, b.color, t), a.width + (b.width - a.width) * t};
}

// Hidden text as the text font's own bullet, not the style's heavy disc.
class FieldEditStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// QWidget::setStyle() does not take ownership, so one shared instance serves every field. It is
// created on first use and parented to qApp, which means the application object must exist before
// the first field.
QStyle *fieldEditStyle()
{
    static FieldEditStyle *style = [] {
        auto *s = new FieldEditStyle;
        s->setParent(qApp);  // lives as long as the application
        return s;
    }();
    return style;
}

} // namespace

// The line edit takes its colours from the field's style when it paints.
class TextField::Edit : public QLineEdit {
public:
    Edit(TextField *field, QWidget *parent) : QLineEdit(parent), _field(field) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The palette is compared first so that a field whose colours have not changed does not
        // set it again on every paint.
        const QPalette wanted = _field->editPalette();
        if (palette() != wanted)
            setPaletteWhilePainting(this, wanted);
        QLineEdit::paintEvent(event);
    }

private:
    TextField *_field;
};

// The painted box: fill, outline, leading icon; the line edit and trailing button sit inside.
class TextField::Box : public QWidget {
public:
    explicit Box(TextField *field) : QWidget(field), _field(field)
    {
        setCursor(Qt::IBeamCursor);
    }

    // Fits the line edit between the padding, or the icon, on each side. For example, with inset
    // 12, icon 24, gap 12 and a box 300 wide, a leading icon starts the text at 48. A trailing
    // button is centred at 300 - 12 - 12 = 276, so it spans 256 to 296, and the text ends at 252.
    void layoutChildren()
    {
        const TextFieldStyle st = _field->fieldStyle();
        const QRect r = rect();
        int left = st.padding;
        int right = r.width() - st.padding;
        if (!_field->_leading.isNull())
            left = st.iconInset + st.iconSize + st.iconGap;
        if (_field->_trailing) {
            const int centre = r.width() - st.iconInset - st.iconSize / 2;
            _field->_trailing->setGeometry(centre - kTrailingTarget / 2, (r.height() - kTrailingTarget) / 2,
                                           kTrailingTarget, kTrailingTarget);
            right = r.width() - st.iconInset - st.iconSize - st.iconGap;
        }
        const int lineHeight = r.height() - 2 * st.padding;
        // Widening the edit by its own margin on both sides makes the glyphs start exactly at
        // `left`: for text from 48 to 252 the edit sits at 46 and is 208 wide. qMax keeps the
        // width from going negative in a very narrow box.
        _field->_edit->setGeometry(left - kLineEditMargin, st.padding, qMax(0, right - left + 2 * kLineEditMargin),
                                   lineHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TextFieldStyle st = _field->fieldStyle();
        const BorderSide border = _field->paintedBorder();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the rectangle shrinks by half the width to keep the
        // outline from being cut off at the widget's edge. The radius shrinks equally, which keeps
        // the outer corner at st.radius.
        const double half = border.width / 2;
        const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
        p.setPen(border.width > 0 ? QPen(border.color, border.width) : QPen(Qt::NoPen));
        p.setBrush(st.fill);
        p.drawRoundedRect(box, st.radius - half, st.radius - half);
        if (!_field->_leading.isNull()) {
            QColor iconColor = st.icon;
            // The same fade that editPalette() gives disabled text, so icon and text dim together.
            if (!isEnabled())
                iconColor.setAlphaF(iconColor.alphaF() * 0.38);
            const QRectF iconBox(st.iconInset, (height() - st.iconSize) / 2.0, st.iconSize, st.iconSize);
            _field->_leading.paint(p, iconBox, st.iconSize, iconColor);
        }
    }

    void resizeEvent(QResizeEvent *) override { layoutChildren(); }

    void mousePressEvent(QMouseEvent *event) override
    {
        // A press on the padding focuses the input, as a press on the text would.
        _field->_edit->setFocus(Qt::MouseFocusReason);
        QWidget::mousePressEvent(event);
    }

private:
    TextField *_field;
};

TextField::TextField(QWidget *parent, StyleFn<TextFieldStyle> style) : QWidget(parent), _style(std::move(style))
{
    installFieldFrameAccessibility();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _box = new Box(this);
    _edit = new Edit(this, _box);
    _edit->setStyle(fieldEditStyle());
    _edit->setFrame(false);
    _edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    _edit->setAutoFillBackground(false);
    _edit->setTextMargins(0, 0, 0, 0);
    // The line edit holds the focus, also when the field itself is asked to take it through the
    // proxy below, so the field learns of focus changes by watching the edit's events.
    _edit->installEventFilter(this);
    setFocusProxy(_edit);
    layout->addWidget(_box);

    _errorLabel = new Label(QString(), LabelStyle{TextRole::bodySmall, [](const AppTheme &t) { return t.textField.error.color; }}, this);
    _errorLabel->setWordWrap(true);
    _errorLabel->hide();
    layout->addWidget(_errorLabel);

    connect(_edit, &QLineEdit::textChanged, this, &TextField::textChanged);
    connect(_edit, &QLineEdit::returnPressed, this, &TextField::onReturn);
    followTheme(this, [this] { restyle(); });
}

TextField::~TextField() = default;

QString TextField::text() const
{
    return _edit->text();
}

void TextField::setText(const QString &text)
{
    _edit->setText(text);
}

void TextField::setHint(const QString &hint)
{
    _edit->setPlaceholderText(hint);
}

QString TextField::hint() const
{
    return _edit->placeholderText();
}

void TextField::setLeadingIcon(Icon icon)
{
    _leading = icon;
    _box->layoutChildren();
    _box->update();
}

IconButton *TextField::setTrailingAction(Icon icon, const QString &tooltip, std::function<void()> onPressed)
{
    // The earlier button is destroyed at once, so pointers returned by previous calls must not be
    // used after this.
    delete _trailing;
    // fieldStyle() is read each time the button asks for its style, not captured now, so the
    // icon's colour and size can follow a later setStyleFn().
    _trailing = new IconButton(icon, tooltip, _box, [this](const AppTheme &theme) {
        IconButtonStyle st = theme.iconButton;
        st.color = fieldStyle().icon;
        st.iconSize = fieldStyle().iconSize;
        return st;
    });
    connect(_trailing, &IconButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
    // A child added to a parent that is already visible stays hidden until shown. It also causes
    // no resize of the box, hence the explicit layout that makes room for it.
    _trailing->show();
    _box->layoutChildren();
    return _trailing;
}

void TextField::setKeyboardType(KeyboardType type)
{
    _keyboard = type;
    updateInputHints();
}

void TextField::setObscured(bool obscured)
{
    _obscured = obscured;
    _edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    updateInputHints();
}

// Rebuilds the hints from both the keyboard type and the obscured flag, so the two setters can be
// called in either order without undoing each other.
void TextField::updateInputHints()
{
    Qt::InputMethodHints hints = Qt::ImhNone;
    if (_keyboard == KeyboardType::emailAddress)
        hints |= Qt::ImhEmailCharactersOnly;
    if (_obscured)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    _edit->setInputMethodHints(hints);
}

void TextField::setAutofillHints(const QStringList &hints)
{
    _edit->setProperty("autofillHints", hints);
}

QStringList TextField::autofillHints() const
{
    return _edit->property("autofillHints").toStringList();
}

// Without a validator the field counts as valid. A passing check also clears a message that was
// set from outside through setErrorText().
bool TextField::validate()
{
    const std::optional<QString> error = _validator ? _validator(text()) : std::nullopt;
    setErrorText(error);
    return !error;
}

void TextField::setErrorText(const std::optional<QString> &error)
{
    // Repeating the same message must not restart the border animation.
    if (error == _error)
        return;
    _error = error;
    _errorLabel->setText(error.value_or(QString()));
    _errorLabel->setVisible(error.has_value());
    // The focus is on the line edit, not the label, so assistive tools get the message as the
    // edit's description.
    _edit->setAccessibleDescription(error.value_or(QString()));
    stateChanged();
}

TextFieldStyle TextField::fieldStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().textField;
}

void TextField::setStyleFn(StyleFn<TextFieldStyle> style)
{
    _style = std::move(style);
    // restyle() covers only font and geometry. A style that differs just in colours would change
    // neither, so the repaints are requested explicitly.
    restyle();
    update();
    _box->update();
    _edit->update();
}

bool TextField::isFocusedForEditing() const
{
    return _edit->hasFocus();
}

// Disabled wins over an error, and an error over plain focus: a disabled field with an error still
// gets disabledBorder.
BorderSide TextField::targetBorder() const
{
    const TextFieldStyle st = fieldStyle();
    if (!isEnabled())
        return st.disabledBorder;
    const bool focused = isFocusedForEditing();
    if (_error)
        return focused ? st.focusedErrorBorder : st.errorBorder;
    if (focused)
        return st.focusedBorder;
    // The pointer resting on the field changes nothing: only focus and errors mark the outline.
    return st.border;
}

BorderSide TextField::paintedBorder() const
{
    return lerpBorder(_fromBorder, targetBorder(), _borderAnimation.value(1.0));
}

void TextField::stateChanged()
{
    const BorderSide shown = paintedBorder();
    _fromBorder = shown;
    _borderAnimation.start([this] { _box->update(); }, 0.0, 1.0, fieldStyle().durationMs, easing::standard());
}

// The text line is rounded up and never below 24. With padding 16 and a font height of 19.2 the
// box is 2 * 16 + max(24, 20) = 56, and layoutChildren() takes the same padding off again for the
// edit.
int TextField::boxHeight() const
{
    const TextFieldStyle st = fieldStyle();
    const int line = qMax(24, qCeil(QFontMetricsF(st.text.font).height()));
    return 2 * st.padding + line;
}

void TextField::restyle()
{
    const TextFieldStyle st = fieldStyle();
    if (_edit->font() != st.text.font)
        _edit->setFont(st.text.font);
    _errorLabel->setContentsMargins(st.padding, st.errorGap, st.padding, 0);
    _box->setFixedHeight(boxHeight());
    // A new padding or icon size can leave the height as it was, and then no resize event would
    // lay out the children.
    _box->layoutChildren();
}

QPalette TextField::editPalette() const
{
    const TextFieldStyle st = fieldStyle();
    // Starting from the edit's own palette keeps the roles not set here, and lets the comparison
    // in Edit::paintEvent() come out equal once the colours are applied.
    QPalette p = _edit->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, st.text.color);
    p.setColor(QPalette::PlaceholderText, st.hint.color);
    p.setColor(QPalette::Highlight, st.selection);
    p.setColor(QPalette::HighlightedText, st.text.color);
    // setColor() without a group writes all groups, so the disabled text colour has to be set
    // after the general one. Opaque text ends up at alpha 0.38.
    QColor disabled = st.text.color;
    disabled.setAlphaF(disabled.alphaF() * 0.38);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    return p;
}

// submitted() is emitted on both paths; a callback runs before it and rules out the focus move.
// The text is read again for the signal, so it carries any change the callback made.
void TextField::onReturn()
{
    if (_onSubmitted) {
        _onSubmitted(text());
        Q_EMIT submitted(text());
        return;
    }
    Q_EMIT submitted(text());
    if (_action != TextInputAction::next)
        return;
    // _next is a QPointer and turns null when its widget is destroyed, in which case the search
    // below takes over.
    QWidget *target = _next;
    if (!target) {
        // The next text input in the focus chain; buttons in between (a visibility toggle) are skipped.
        for (QWidget *w = _edit->nextInFocusChain(); w && w != _edit; w = w->nextInFocusChain()) {
            // The chain is a ring that ends back at _edit, so Enter in the last field wraps round
            // to the first eligible one. Hidden, disabled and non-tabbable edits are passed over;
            // if none qualifies, the focus stays.
            if (qobject_cast<QLineEdit *>(w) && w->isVisibleTo(window()) && w->isEnabled()
                && w->focusPolicy() & Qt::TabFocus) {
                target = w;
                break;
            }
        }
    }
    if (target)
        target->setFocus(Qt::TabFocusReason);
}

bool TextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        stateChanged();  // the application's focus widget is already the new one here
    // The base filter returns false, so the line edit still receives the event.
    return QWidget::eventFilter(watched, event);
}

void TextField::changeEvent(QEvent *event)
{
    // Qt also sends this when an ancestor is enabled or disabled, so the outline follows a whole
    // form being switched off.
    if (event->type() == QEvent::EnabledChange)
        stateChanged();
    QWidget::changeEvent(event);
}
