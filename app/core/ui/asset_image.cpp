#include "core/ui/asset_image.h"

#include "core/platform/asset_bundle.h"
#include "core/ui/picture_decode.h"

#include <QPainter>

#include <cmath>

AssetImage::AssetImage(const QString &assetPath, int logicalHeight, QWidget *parent)
    : QWidget(parent), _height(logicalHeight)
{
    if (const auto bytes = assets::load(assetPath))
        _source = pictures::decode(*bytes);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QSize AssetImage::sizeHint() const
{
    if (_source.isNull() || _source.height() == 0)
        return QSize(_height, _height);
    return QSize(qRound(double(_source.width()) * _height / _source.height()), _height);
}

QImage AssetImage::scaledFor(double devicePixelRatio) const
{
    if (_source.isNull())
        return {};
    if (_cacheRatio != devicePixelRatio || _cache.isNull()) {
        const QSize logical = sizeHint();
        const QSize device(qRound(logical.width() * devicePixelRatio), qRound(logical.height() * devicePixelRatio));
        _cache = _source.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        _cache.setDevicePixelRatio(devicePixelRatio);
        _cacheRatio = devicePixelRatio;
    }
    return _cache;
}

void AssetImage::paintEvent(QPaintEvent *)
{
    if (_source.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage image = scaledFor(p.device()->devicePixelRatioF());
    const QSize logical = sizeHint();
    p.drawImage(QRect(QPoint((width() - logical.width()) / 2, (height() - logical.height()) / 2), logical), image);
}
