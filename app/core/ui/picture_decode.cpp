#include "core/ui/picture_decode.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace pictures {

QByteArray formatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (bytes.startsWith("BM") && bytes.size() >= 26)
        return QByteArrayLiteral("bmp");
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return QByteArray();
}

QImage decode(const QByteArray &bytes, QSize cover)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = formatOf(bytes);
    QImageReader reader(&buffer, format);
    // Bytes with a known signature that do not decode are broken, not another kind: asking every
    // plug-in would only load them all.
    reader.setAutoDetectImageFormat(format.isEmpty());
    reader.setAutoTransform(true);
    if (cover.isValid() && !cover.isEmpty()) {
        QSize size = reader.size();
        // The size is the stored one; the orientation tag may turn it a quarter.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            size.transpose();
        if (size.isValid() && !size.isEmpty()) {
            const double factor = std::max(double(cover.width()) / size.width(), double(cover.height()) / size.height());
            if (factor < 1) {
                QSize scaled(int(std::ceil(size.width() * factor)), int(std::ceil(size.height() * factor)));
                if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                    scaled.transpose();
                reader.setScaledSize(scaled);
            }
        }
    }
    return reader.read();
}

} // namespace pictures
