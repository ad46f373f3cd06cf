// Scales the logo to the icon sizes of the desktops (host/), and to the heights the screens show
// it (app/), at build time.
//
//   make_icons hicolor LOGO.png OUT_DIR NAME SIZE...  -> OUT_DIR/<S>x<S>/apps/NAME.png
//   make_icons iconset LOGO.png OUT_DIR.iconset        -> the macOS iconset (icon_16x16.png ...
//                                                        icon_512x512@2x.png) for iconutil
//
// Large steps are taken by halving, so small icons keep the shape instead of aliasing.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

QImage scaled(QImage image, int size)
{
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    while (image.width() / 2 >= size * 2 && image.height() / 2 >= size * 2)
        image = image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool write(const QImage &logo, int size, const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    const QImage scaledLogo = scaled(logo, size);
    // A logo that is not square is centred on a transparent square.
    QPainter(&icon).drawImage((size - scaledLogo.width()) / 2, (size - scaledLogo.height()) / 2, scaledLogo);
    return icon.convertToFormat(QImage::Format_ARGB32).save(path, "PNG");
}

int fail(const QString &message)
{
    std::fprintf(stderr, "make_icons: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.size() < 3)
        return fail(QStringLiteral("usage: make_icons hicolor LOGO OUT NAME SIZE... | make_icons iconset LOGO OUT"));

    const QImage logo(args[1]);
    if (logo.isNull())
        return fail(QStringLiteral("cannot read ") + args[1]);
    const QDir out(args[2]);

    if (args[0] == QLatin1String("hicolor") && args.size() >= 5) {
        for (const QString &sizeText : args.mid(4)) {
            bool ok = false;
            const int size = sizeText.toInt(&ok);
            if (!ok || size <= 0)
                return fail(QStringLiteral("not a size: ") + sizeText);
            const QString path = out.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(args[3]));
            if (!write(logo, size, path))
                return fail(QStringLiteral("cannot write ") + path);
        }
        return 0;
    }
    if (args[0] == QLatin1String("iconset")) {
        for (const int size : {16, 32, 128, 256, 512}) {
            const QString base = QStringLiteral("icon_%1x%1").arg(size);
            if (!write(logo, size, out.filePath(base + QStringLiteral(".png")))
                || !write(logo, size * 2, out.filePath(base + QStringLiteral("@2x.png"))))
                return fail(QStringLiteral("cannot write into ") + out.path());
        }
        return 0;
    }
    return fail(QStringLiteral("unknown mode ") + args[0]);
}
