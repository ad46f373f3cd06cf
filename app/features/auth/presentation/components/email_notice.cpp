/*
 * Sets an icon beside a wrapping text and paints a tinted rounded box behind both. The label holds
 * the only copy of the text, so setText() and text() go straight to it.
 */
#include "features/auth/presentation/components/email_notice.h"

#include "core/theme/theme_scope.h"
#include "core/ui/icon_view.h"
#include "core/ui/label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

LabelStyle semiBold()
{
    LabelStyle style;
    style.role = TextRole::bodyMedium;
    style.weight = 600;
    return style;
}

} // namespace

EmailNotice::EmailNotice(Icon icon, const QString &text, QWidget *parent) : QWidget(parent), _icon(icon)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kGap);
    auto *glyph = new IconView(icon, 24, this, [](const AppTheme &t) { return t.brandMark; });
    glyph->setFixedSize(24, 24);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    followTheme(this);
    _text = new Label(text, semiBold(), this);
    _text->setWordWrap(true);
    // Lets the user select the address with the mouse, which a plain label does not.
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stretch hands the text all the width that the fixed icon leaves.
    row->addWidget(_text, 1);
}

void EmailNotice::setText(const QString &text)
{
    _text->setText(text);
}

QString EmailNotice::text() const
{
    return _text->text();
}

void EmailNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = currentTheme().brandMark;
    // Changes a local copy, so the theme's colour stays opaque; at 8 % the page behind shows
    // through.
    fill.setAlphaF(0.08);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, fill);
}

