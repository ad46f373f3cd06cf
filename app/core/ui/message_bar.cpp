/*
 * Paints a box with wrapped text and tracks whether pointer or focus holds it. Measuring and
 * painting share layOut with the same font and inner width, so heightForWidth gives the box that
 * paintEvent draws. Hover events and the application's focusChanged signal both end in
 * heldChanged. The widget focused before the bar is remembered, and returnFocus hands the focus
 * back on Tab, Escape or hiding.
 */
#include "core/ui/message_bar.h"

#include "core/theme/theme_scope.h"
#include "core/ui/accessible_factory.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>

namespace {

QAccessibleInterface *messageBarFactory(const QString &, QObject *object)
{
    if (auto *bar = qobject_cast<MessageBar *>(object))
        return new QAccessibleWidget(bar, QAccessible::AlertMessage);
    return nullptr;
}

// The wrapped text as a label lays it out: a plain-text document without margins.
void layOut(QTextDocument &document, const QString &text, const QFont &font, int width)
{
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    document.setTextWidth(width);
}

} // namespace

MessageBar::MessageBar(const QString &text, QWidget *parent, StyleFn<MessageBarStyle> style)
    : QWidget(parent), _style(std::move(style)), _text(text)
{
    installAccessibleFactory(messageBarFactory);
    setAccessibleName(text);
    setFocusPolicy(Qt::ClickFocus);
    // A click that moves the focus from a text field to the bar makes the field `old`, which is
    // remembered; a null `old` leaves nothing to return to. The second test passes only when the
    // bar itself gains or loses the focus. What is emitted is isHeld(), since a bar that loses the
    // focus under the pointer is still held.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now == this && old != this)
            _focusBefore = old;
        if ((now == this) != (old == this))
            Q_EMIT heldChanged(isHeld());
    });
    followTheme(this, [this] { updateGeometry(); });
}

void MessageBar::setHovered(bool hovered)
{
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    Q_EMIT heldChanged(isHeld());
}

bool MessageBar::event(QEvent *event)
{
    if (event->type() == QEvent::Enter)
        setHovered(true);
    else if (event->type() == QEvent::Leave)
        setHovered(false);
    return QWidget::event(event);
}

void MessageBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // The focus goes back before the signal, whose receiver may take the bar away.
        returnFocus();
        Q_EMIT dismissRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MessageBar::focusNextPrevChild(bool next)
{
    // The bar is a detour (only a click gives it the focus): Tab leads back, also into a dialog.
    return returnFocus() || QWidget::focusNextPrevChild(next);
}

void MessageBar::hideEvent(QHideEvent *event)
{
    // Without this Qt would pass the focus of the hidden bar on to the next widget in the tab
    // order.
    if (hasFocus())
        returnFocus();
    // Cleared by hand so that a hidden bar does not go on counting as held.
    setHovered(false);
    QWidget::hideEvent(event);
}

bool MessageBar::returnFocus()
{
    // The remembered widget may have been deleted, which leaves the QPointer null, or be hidden or
    // disabled and so unable to take the focus.
    if (!_focusBefore || !_focusBefore->isVisible() || !_focusBefore->isEnabled())
        return false;
    _focusBefore->setFocus(Qt::OtherFocusReason);
    return true;
}

MessageBarStyle MessageBar::barStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().messageBar;
}

void MessageBar::setSlide(int pixels)
{
    if (pixels == _slide)
        return;
    _slide = pixels;
    update();
}

int MessageBar::heightForWidth(int width) const
{
    const MessageBarStyle st = barStyle();
    const int inner = qMax(0, width - st.padding.left() - st.padding.right());
    QTextDocument document;
    layOut(document, _text, st.text.font, inner);
    // Rounded up so that a fraction of a pixel does not cut the last line.
    const int textHeight = qCeil(document.size().height());
    return qMax(48, textHeight + st.padding.top() + st.padding.bottom());
}

// With 1000 available and a maxWidth of 600, a natural width of 150 becomes 280, 450 stays and 900
// becomes 600. With 200 available both limits drop to 200, so the bar does not outgrow its
// surface.
int MessageBar::preferredWidth(int available) const
{
    const MessageBarStyle st = barStyle();
    const QFontMetrics metrics(st.text.font);
    const int natural = metrics.horizontalAdvance(_text) + st.padding.left() + st.padding.right() + 2;
    // Short messages hug their text (never narrower than a comfortable minimum); long ones wrap.
    return qBound(qMin(available, 280), natural, qMin(available, st.maxWidth));
}

QRect MessageBar::textRect(int width, int height) const
{
    const MessageBarStyle st = barStyle();
    return QRect(0, 0, width, height).marginsRemoved(st.padding);
}

void MessageBar::paintEvent(QPaintEvent *)
{
    const MessageBarStyle st = barStyle();
    // Not height(): the widget can be taller than the box while it slides.
    const int boxHeight = heightForWidth(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves box and text together; what falls below the widget's bottom edge is clipped.
    p.translate(0, _slide);
    p.setPen(Qt::NoPen);
    p.setBrush(st.background);
    p.drawRoundedRect(QRectF(0, 0, width(), boxHeight), st.radius, st.radius);

    // Centred vertically in the padded box, as a label in the box's layout would be.
    const QRect area = textRect(width(), boxHeight);
    QTextDocument document;
    layOut(document, _text, st.text.font, area.width());
    const double textHeight = document.documentLayout()->documentSize().height();
    // Text 20 high in an area of 28 starts 4 down; text taller than the area starts at its top.
    p.translate(area.left(), area.top() + qMax((area.height() - textHeight) / 2, 0.0));
    p.setRenderHint(QPainter::Antialiasing, false);
    QAbstractTextDocumentLayout::PaintContext context;
    // The document layout takes its default text colour from this palette, not from the painter's
    // pen.
    context.palette.setColor(QPalette::Text, st.text.color);
    context.clip = QRectF(0, 0, area.width(), area.height());
    document.documentLayout()->draw(&p, context);
}
