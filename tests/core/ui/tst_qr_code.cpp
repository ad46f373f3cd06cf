// The QR code widget, read back by a real decoder (zbar) as a phone would: at 1x and 2x, for a
// short provisioning URI and for a long one. Also: its modules stay on whole device pixels at
// fractional ratios and offsets, and data that cannot be encoded leaves a blank white square.

#include "core/ui/qr_code.h"

#include <QApplication>
#include <QUrl>
#include <QtTest>

#include <zbar.h>

using namespace zbar;  // the C interface, which the header puts in a namespace for C++

#include <memory>

namespace {

QString percent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString shortUri()
{
    return QStringLiteral("otpauth://totp/MerovaneCRM:anna%40example.hu?secret=JBSWY3DPEHPK3PXP&issuer=MerovaneCRM");
}

// Exactly 300 characters: an issuer with blanks and accented letters, percent-encoded.
QString longUri()
{
    const QString issuer = percent(QStringLiteral("Merovane Ügyfélkapu – Árvíztűrő Kft"));
    return QStringLiteral("otpauth://totp/") + issuer + QLatin1Char(':')
        + percent(QStringLiteral("kovacs.anna1@pelda-vallalat.example.hu"))
        + QStringLiteral("?secret=JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP&issuer=") + issuer
        + QStringLiteral("&algorithm=SHA1&digits=6&period=30");
}

// The widget as a screen at `scale` shows it, `offset` logical pixels into a white image.
QImage renderAt(QrCode &code, double scale, QPoint offset = {})
{
    const QSize logical = code.size() + QSize(offset.x(), offset.y());
    QImage image((QSizeF(logical) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    code.render(&image, offset);
    return image;
}

// Every text zbar finds in the image.
QStringList decode(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    pixels.reserve(grey.width() * grey.height());
    for (int y = 0; y < grey.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());

    std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(zbar_image_scanner_create(),
                                                                                        &zbar_image_scanner_destroy);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> zimage(zbar_image_create(), &zbar_image_destroy);
    zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage.get(), unsigned(grey.width()), unsigned(grey.height()));
    zbar_image_set_data(zimage.get(), pixels.constData(), unsigned(pixels.size()), nullptr);
    QStringList texts;
    if (zbar_scan_image(scanner.get(), zimage.get()) <= 0)
        return texts;
    for (const zbar_symbol_t *symbol = zbar_image_first_symbol(zimage.get()); symbol;
         symbol = zbar_symbol_next(symbol))
        texts.append(QString::fromUtf8(zbar_symbol_get_data(symbol), int(zbar_symbol_get_data_length(symbol))));
    return texts;
}

// Pixels that are neither pure black nor pure white: smoothing or a module off the pixel grid.
int greyPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const bool black = qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0;
            const bool white = qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255;
            count += black || white ? 0 : 1;
        }
    }
    return count;
}

// The dark pixels' bounding box.
QRect darkBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

class TestQrCode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesBackToTheUri_data();
    void decodesBackToTheUri();
    void levelLAndTheSmallestVersion();
    void modulesOnWholeDevicePixels_data();
    void modulesOnWholeDevicePixels();
    void quietZoneAndSize();
    void unencodableDataLeavesABlankSquare_data();
    void unencodableDataLeavesABlankSquare();
};

void TestQrCode::decodesBackToTheUri_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<double>("scale");
    QCOMPARE(longUri().size(), 300);
    QTest::newRow("short, 1x") << shortUri() << 1.0;
    QTest::newRow("short, 2x") << shortUri() << 2.0;
    QTest::newRow("long, 1x") << longUri() << 1.0;
    QTest::newRow("long, 2x") << longUri() << 2.0;
}

void TestQrCode::decodesBackToTheUri()
{
    QFETCH(QString, uri);
    QFETCH(double, scale);
    QrCode code(uri);
    QVERIFY(code.isEncoded());
    const QImage image = renderAt(code, scale);
    QCOMPARE(image.size(), QSize(180, 180) * scale);
    QCOMPARE(decode(image), QStringList{uri});
}

void TestQrCode::levelLAndTheSmallestVersion()
{
    // 300 bytes in 8-bit mode need version 11 (61 modules) at level L; level M would need 13.
    QrCode code(longUri());
    QCOMPARE(code.modulesPerSide(), 61);
    // 271 bytes still fit version 10 at level L.
    code.setData(longUri().left(271));
    QCOMPARE(code.modulesPerSide(), 57);
    code.setData(longUri().left(272));
    QCOMPARE(code.modulesPerSide(), 61);
}

void TestQrCode::modulesOnWholeDevicePixels_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("offset");
    QTest::newRow("1x") << 1.0 << QPoint();
    QTest::newRow("1.5x") << 1.5 << QPoint();
    QTest::newRow("1.5x, odd offset") << 1.5 << QPoint(11, 3);
    QTest::newRow("2x") << 2.0 << QPoint(5, 5);
    QTest::newRow("1.25x, odd offset") << 1.25 << QPoint(1, 7);
}

void TestQrCode::modulesOnWholeDevicePixels()
{
    QFETCH(double, scale);
    QFETCH(QPoint, offset);
    for (const QString &uri : {shortUri(), longUri()}) {
        QrCode code(uri);
        const QImage image = renderAt(code, scale, offset);
        QCOMPARE(greyPixels(image), 0);
        // Square modules of one whole size: the code's side is a multiple of the module count.
        const QRect dark = darkBounds(image);
        QCOMPARE(dark.width(), dark.height());
        QCOMPARE(dark.width() % code.modulesPerSide(), 0);
        QCOMPARE(decode(image), QStringList{uri});
    }
}

void TestQrCode::quietZoneAndSize()
{
    QrCode code(shortUri());
    QCOMPARE(code.size(), QSize(180, 180));
    QCOMPARE(code.sizeHint(), QSize(180, 180));
    for (double scale : {1.0, 1.5, 2.0}) {
        const QImage image = renderAt(code, scale);
        const QRect dark = darkBounds(image);
        const int margin = qRound(10 * scale);
        QVERIFY2(dark.left() >= margin && dark.top() >= margin, qPrintable(QString::number(scale)));
        QVERIFY(image.width() - 1 - dark.right() >= margin);
        QVERIFY(image.height() - 1 - dark.bottom() >= margin);
        // Centred: the margins differ by a pixel at most.
        QVERIFY(qAbs(dark.left() - (image.width() - 1 - dark.right())) <= 1);
        // The grid leaves less than one module per side unused.
        QVERIFY(dark.width() > image.width() - 2 * margin - code.modulesPerSide());
    }
}

void TestQrCode::unencodableDataLeavesABlankSquare_data()
{
    QTest::addColumn<QString>("data");
    QTest::newRow("empty") << QString();
    // More than the 2953 bytes of the largest symbol at level L.
    QTest::newRow("too long") << QString(3000, QLatin1Char('a'));
}

void TestQrCode::unencodableDataLeavesABlankSquare()
{
    QFETCH(QString, data);
    QrCode code(data);
    QVERIFY(!code.isEncoded());
    QCOMPARE(code.modulesPerSide(), 0);
    QCOMPARE(code.size(), QSize(180, 180));
    for (double scale : {1.0, 2.0}) {
        QImage image((QSizeF(180, 180) * scale).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::red);
        code.render(&image);
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(darkBounds(image), QRect());
        QCOMPARE(greyPixels(image), 0);
    }
    // Encodable data afterwards draws a code again.
    code.setData(shortUri());
    QVERIFY(code.isEncoded());
    QCOMPARE(decode(renderAt(code, 1.0)), QStringList{shortUri()});
}

QTEST_MAIN(TestQrCode)
#include "tst_qr_code.moc"
