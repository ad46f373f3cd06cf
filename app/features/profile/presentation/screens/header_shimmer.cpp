/*
 * Animates the light band over the card and keeps repaints small. While the widget is shown, the
 * looping driver calls tick, which compares the band's present rectangle with the last one and
 * asks for an update only if it moved; paintEvent then works the shift out afresh and fills the
 * card's shape with the moved gradient.
 */
#include "features/profile/presentation/screens/header_shimmer.h"

#include "features/profile/presentation/screens/header_motion.h"
#include "features/profile/presentation/screens/profile_header.h"

#include <QPainter>

using namespace profile_header;

HeaderShimmer::HeaderShimmer(ProfileHeader *header) : QWidget(header), _header(header), _c(this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

double HeaderShimmer::shift() const
{
    return shimmerShift(_c.value(0.0));
}

QRect HeaderShimmer::bandRect(double shift) const
{
    // The band's visible part, moved by the shift, and a pixel either side for the antialiasing.
    const QRectF card = _header->cardRect();
    // On a card from 0 to 400 at shift 0, this runs from 139 to 261.
    const QRectF band(card.left() + (kBandStart + shift) * card.width() - 1, card.top(),
                      (kBandEnd - kBandStart) * card.width() + 2, card.height());
    return band.intersected(card).toAlignedRect();
}

void HeaderShimmer::tick()
{
    const QRect band = bandRect(shift());
    // While the band rests outside the card its rectangle stays empty, so the loop requests no
    // repaints.
    if (band == _lastBand)
        return;
    // Both places are needed: without the old one, a trail of the band would stay behind.
    update(_lastBand.united(band));
    _lastBand = band;
}

void HeaderShimmer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _c.startLoop([this] { tick(); }, kShimmerMs);
}

void HeaderShimmer::hideEvent(QHideEvent *event)
{
    _c.stop();
    QWidget::hideEvent(event);
}

void HeaderShimmer::paintEvent(QPaintEvent *)
{
    const double e = _header->entrance();
    const double s = shift();
    if (e <= 0 || !bandOnCard(s))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(e);
    p.translate(0, (1 - e) * kRise);
    const QRectF card = _header->cardRect();
    QBrush band(bandGradient(card));
    band.setTransform(SlideGradient{s}.transform(card));
    p.fillPath(_header->cardShape(), band);
}
