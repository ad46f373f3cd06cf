/*
 * Loads a shipped picture, measures it in logical pixels and paints it from a bitmap scaled for
 * the screen. AssetPicture decodes a copy when it is built; scaledFor() makes the bitmap for a
 * pixel ratio, keeps the last one and may swap the decoded copy for a larger one. AssetImage takes
 * its fixed size from the picture and draws it centred.
 */
#include "core/ui/asset_image.h"

#include "core/platform/asset_bundle.h"
#include "core/ui/picture_decode.h"

#include <QPainter>

#include <cmath>

namespace {

QImage decodeFor(const QString &path, int deviceHeight)
{
    const auto bytes = assets::loadForHeight(path, deviceHeight);
    return bytes ? pictures::decode(*bytes) : QImage();
}

int deviceHeight(int logicalHeight, double devicePixelRatio)
{
    // Rounded up so that the copy asked for is not a fraction too low: 25 logical pixels at ratio
    // 1.5 make 37.5, so 38.
    return int(std::ceil(logicalHeight * devicePixelRatio));
}

} // namespace

AssetPicture::AssetPicture(QString assetPath, int logicalHeight, double devicePixelRatio)
    : _path(std::move(assetPath)), _height(logicalHeight),
      _source(decodeFor(_path, deviceHeight(logicalHeight, devicePixelRatio)))
{
}

QSize AssetPicture::size() const
{
    if (_source.isNull() || _source.height() == 0)
        return QSize(_height, _height);
    // A 300 x 100 source shown at height 40 is 300 * 40 / 100 = 120 wide.
    return QSize(qRound(double(_source.width()) * _height / _source.height()), _height);
}

QImage AssetPicture::scaledFor(double devicePixelRatio) const
{
    if (_source.isNull())
        return {};
    // One bitmap is kept, for the ratio used last; going back to an earlier ratio scales again.
    if (_cacheRatio != devicePixelRatio || _cache.isNull()) {
        const QSize logical = size();
        const QSize device(qRound(logical.width() * devicePixelRatio), qRound(logical.height() * devicePixelRatio));
        // A screen of a higher ratio than the decoded copy was chosen for: a larger copy, rather
        // than blow the small one up.
        if (_source.height() < device.height()) {
            const QImage larger = decodeFor(_path, device.height());
            // A failed decode gives a null image of height 0, which loses this comparison, so the
            // copy at hand stays in use.
            if (larger.height() > _source.height())
                _source = larger;
        }
        // `device` already carries the aspect ratio, rounded to whole pixels; keeping the ratio
        // again could miss that size by a pixel.
        _cache = _source.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        _cache.setDevicePixelRatio(devicePixelRatio);
        _cacheRatio = devicePixelRatio;
    }
    return _cache;
}

AssetImage::AssetImage(const QString &assetPath, int logicalHeight, QWidget *parent)
    : QWidget(parent), _picture(assetPath, logicalHeight, devicePixelRatioF())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

void AssetImage::paintEvent(QPaintEvent *)
{
    if (_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The ratio comes from the device being painted on, which can differ from the one the widget
    // was built with.
    const QImage image = _picture.scaledFor(p.device()->devicePixelRatioF());
    const QSize logical = _picture.size();
    p.drawImage(QRect(QPoint((width() - logical.width()) / 2, (height() - logical.height()) / 2), logical), image);
}
