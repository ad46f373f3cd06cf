#include "core/ui/qr_code.h"

#include "core/theme/fixed_colors.h"

#include <QPainter>

#include <qrencode.h>

#include <cmath>
#include <memory>

QrCode::QrCode(const QString &data, QWidget *parent) : QWidget(parent), _data(data)
{
    setFixedSize(_size, _size);
    encode();
}

QrCode::~QrCode() = default;

void QrCode::setData(const QString &data)
{
    if (data == _data)
        return;
    _data = data;
    encode();
    update();
}

void QrCode::encode()
{
    _modules.clear();
    _modulesPerSide = 0;
    _cache = QImage();
    const QByteArray bytes = _data.toUtf8();
    if (bytes.isEmpty())
        return;
    // Version 0: the smallest that holds the data. Too much data gives no code (ERANGE).
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_L),
        &QRcode_free);
    if (!code || code->width <= 0)
        return;
    const int n = code->width;
    _modules.resize(qsizetype(n) * n);
    for (qsizetype i = 0; i < _modules.size(); ++i)
        _modules[i] = char(code->data[i] & 1);  // bit 0 of each byte: dark module
    _modulesPerSide = n;
}

bool QrCode::isDark(int x, int y) const
{
    if (x < 0 || y < 0 || x >= _modulesPerSide || y >= _modulesPerSide)
        return false;
    return _modules.at(qsizetype(y) * _modulesPerSide + x) != 0;
}

void QrCode::setSymbolSize(int size)
{
    _size = qMax(1, size);
    _cache = QImage();
    setFixedSize(_size, _size);
    update();
}

void QrCode::setQuietZone(int margin)
{
    _quietZone = qMax(0, margin);
    _cache = QImage();
    update();
}

QImage QrCode::toImage(double scale) const
{
    if (!_cache.isNull() && _cacheScale == scale)
        return _cache;
    const int side = qMax(1, qRound(_size * scale));
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(fixed_colors::scannerWhite());
    if (isEncoded()) {
        const int n = _modulesPerSide;
        const int margin = qRound(_quietZone * scale);
        // Whole device pixels per module; at least one, even if the code then eats into the margin.
        const int module = qMax(1, (side - 2 * margin) / n);
        const int offset = (side - module * n) / 2;
        const QRgb black = qRgb(0, 0, 0);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                if (!isDark(x, y))
                    continue;
                const int left = offset + x * module;
                const int top = offset + y * module;
                for (int row = qMax(0, top); row < qMin(side, top + module); ++row) {
                    auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
                    for (int col = qMax(0, left); col < qMin(side, left + module); ++col)
                        line[col] = black;
                }
            }
        }
    }
    image.setDevicePixelRatio(scale);
    _cache = image;
    _cacheScale = scale;
    return image;
}

QSize QrCode::sizeHint() const
{
    return {_size, _size};
}

QSize QrCode::minimumSizeHint() const
{
    return sizeHint();
}

void QrCode::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Device pixels per logical pixel here (the screen's ratio, or a grab's), and where the
    // widget's corner falls on the device: shift it onto the pixel grid so the image below is
    // copied pixel for pixel, never resampled.
    const QTransform toDevice = p.deviceTransform();
    const double scale = std::hypot(toDevice.m11(), toDevice.m12());
    if (scale <= 0)
        return;
    const QPointF corner = toDevice.map(QPointF(0, 0));
    const QPointF snap(std::round(corner.x()) - corner.x(), std::round(corner.y()) - corner.y());
    p.translate(snap / scale);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QPointF(0, 0), toImage(scale));
}
