#include "core/ui/message_bar.h"

#include "core/theme/theme_scope.h"
#include "core/ui/label.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

MessageBar::MessageBar(const QString &text, QWidget *parent, StyleFn<MessageBarStyle> style)
    : QWidget(parent), _style(std::move(style))
{
    auto *layout = new QHBoxLayout(this);
    _label = new Label(text, LabelStyle{TextRole::bodyMedium, [this](const AppTheme &) { return barStyle().foreground; }},
                       this);
    _label->setWordWrap(true);
    layout->addWidget(_label);
    setAccessibleName(text);
    followTheme(this, [this] { applyTheme(); });
}

QString MessageBar::text() const
{
    return _label->text();
}

MessageBarStyle MessageBar::barStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().messageBar;
}

void MessageBar::applyTheme()
{
    const MessageBarStyle st = barStyle();
    layout()->setContentsMargins(st.padding);
    if (_label->font() != st.text.font)
        _label->setFont(st.text.font);
    update();
}

int MessageBar::heightForWidth(int width) const
{
    const MessageBarStyle st = barStyle();
    const int inner = width - st.padding.left() - st.padding.right();
    return qMax(48, _label->heightForWidth(inner) + st.padding.top() + st.padding.bottom());
}

int MessageBar::preferredWidth(int available) const
{
    const MessageBarStyle st = barStyle();
    const QFontMetrics metrics(st.text.font);
    const int natural = metrics.horizontalAdvance(text()) + st.padding.left() + st.padding.right() + 2;
    // Short messages hug their text (never narrower than a comfortable minimum); long ones wrap.
    return qBound(qMin(available, 280), natural, qMin(available, st.maxWidth));
}

void MessageBar::paintEvent(QPaintEvent *)
{
    const MessageBarStyle st = barStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(st.background);
    p.drawRoundedRect(QRectF(rect()), st.radius, st.radius);
}
