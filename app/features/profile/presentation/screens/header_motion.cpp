/*
 * Turns driver values and times into what the header paints: eased progress, the band's shift and
 * its gradient. shimmerShift gives a shift that slideGradient turns into a transform for
 * bandGradient, while bandOnCard and bandColorAt answer questions about the same moved band.
 * Nothing is kept between calls except the constant easing curves.
 */
#include "features/profile/presentation/screens/header_motion.h"

#include "core/animation/animation.h"
#include "core/theme/app_palette.h"

#include <QEasingCurve>
#include <QPointF>

namespace profile_header {

double entranceProgress(double ms)
{
    // Times outside the entrance are clamped: below 0 ms gives 0, past 550 ms stays at 1.
    // Half-way, at 275 ms, the curve is already at 1 - 0.5³ = 0.875.
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    return curve.valueForProgress(qBound(0.0, ms / kEntranceMs, 1.0));
}

double shimmerShift(double driverValue)
{
    // Ease in and out over the first 55 % of the cycle, then rest.
    static const QEasingCurve easeInOut = easing::cubicBezier(0.42, 0, 0.58, 1);
    double t = 0;
    if (driverValue >= 0.55)
        t = 1;
    else if (driverValue > 0)
        t = easeInOut.valueForProgress(driverValue / 0.55);
    // Maps 0..1 onto 1..-1. At driver value 0.275 the symmetric easing is half-way, so the shift
    // is 0 and the band is centred.
    return 1 - 2 * t;
}

double pulse(double t)
{
    static const QEasingCurve easeInOut = easing::cubicBezier(0.42, 0, 0.58, 1);
    return easeInOut.valueForProgress(qBound(0.0, t, 1.0));
}

QTransform slideGradient(double shift, const QRectF &bounds)
{
    return QTransform::fromTranslate(shift * bounds.width(), 0);
}

QLinearGradient bandGradient(const QRectF &bounds)
{
    QLinearGradient gradient(bounds.left(), 0, bounds.right(), 0);
    const QColor clear(255, 255, 255, 0);
    QColor bright(255, 255, 255);
    bright.setAlphaF(kBandOpacity);
    gradient.setColorAt(0.0, clear);
    gradient.setColorAt(kBandStart, clear);
    gradient.setColorAt(kBandCentre, bright);
    gradient.setColorAt(kBandEnd, clear);
    gradient.setColorAt(1.0, clear);
    gradient.setSpread(QGradient::PadSpread);  // the edge colours continue beyond the ends
    return gradient;
}

bool bandOnCard(double shift)
{
    // The band's bright part spans kBandStart + shift to kBandEnd + shift of the card's width.
    return kBandEnd + shift > 0 && kBandStart + shift < 1;
}

QColor bandColorAt(double x, double shift, const QRectF &bounds)
{
    // Where x falls on the unshifted gradient, then its colour there.
    const QPointF onGradient = slideGradient(shift, bounds).inverted().map(QPointF(x, bounds.center().y()));
    const double f = bounds.width() > 0 ? (onGradient.x() - bounds.left()) / bounds.width() : 0;
    const QGradientStops stops = bandGradient(bounds).stops();
    if (f <= stops.constFirst().first)
        return stops.constFirst().second;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (f <= stops[i].first) {
            const double span = stops[i].first - stops[i - 1].first;
            return lerpColor(stops[i - 1].second, stops[i].second, span > 0 ? (f - stops[i - 1].first) / span : 1);
        }
    }
    return stops.constLast().second;
}

} // namespace profile_header
