#include "core/ui/message_bar.h"

#include "core/theme/theme_scope.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>

namespace {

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
    setAccessibleName(text);
    followTheme(this, [this] { updateGeometry(); });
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
    const int textHeight = qCeil(document.size().height());
    return qMax(48, textHeight + st.padding.top() + st.padding.bottom());
}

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
    const int boxHeight = heightForWidth(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0, _slide);
    p.setPen(Qt::NoPen);
    p.setBrush(st.background);
    p.drawRoundedRect(QRectF(0, 0, width(), boxHeight), st.radius, st.radius);

    // Centred vertically in the padded box, as a label in the box's layout would be.
    const QRect area = textRect(width(), boxHeight);
    QTextDocument document;
    layOut(document, _text, st.text.font, area.width());
    const double textHeight = document.documentLayout()->documentSize().height();
    p.translate(area.left(), area.top() + qMax((area.height() - textHeight) / 2, 0.0));
    p.setRenderHint(QPainter::Antialiasing, false);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, st.text.color);
    context.clip = QRectF(0, 0, area.width(), area.height());
    document.documentLayout()->draw(&p, context);
}
