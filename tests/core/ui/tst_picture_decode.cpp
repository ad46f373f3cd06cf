/*
 * Feeds encoded pictures, made in memory or held as bytes, to the functions in pictures that name
 * a format and decode an image, and checks the resulting kind, size and colours. Most generated
 * pictures are red on the left and blue on the right, so a few sampled pixels show whether one was
 * turned, mirrored or cropped. Colours are compared loosely because JPEG and scaling change them.
 * Broken input is expected to give a null image.
 */
#include "core/ui/picture_decode.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLibraryInfo>
#include <QtTest>

namespace {

// Writes the image through a buffer into a byte array. A transformation is handed to the writer as
// metadata, which the orientation test uses to get a tagged JPEG. A failed write aborts the whole
// run, because tests fed with empty bytes would fail for a misleading reason.
QByteArray encoded(const QImage &image, const char *format,
                   QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transformation);
    if (!writer.write(image))
        qFatal("cannot encode a %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// Left half red, right half blue: which way up a decoded picture came out.
QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Columns below width / 2 turn red: at a width of 40 these are 0 to 19, and 20 to 39 stay
    // blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// Made elsewhere, so no image writer runs before the first test (a writer loads every plug-in):
// a 16 x 8 JPEG and a 4 x 2 PNG, both red.
const QByteArray smallJpeg = QByteArray::fromHex(
    "ffd8ffe000104a46494600010100000100010000ffdb0043000d090a0b0a080d0b0a0b0e0e0d0f13201513121213271c"
    "1e17202e2931302e292d2c333a4a3e333646372c2d405741464c4e525352323e5a615a50604a51524fffdb0043010e0e"
    "0e131113261515264f352d354f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f"
    "4f4f4f4f4f4f4f4f4f4f4f4f4f4fffc00011080008001003012200021101031101ffc400150001010000000000000000"
    "0000000000000006ffc40014100100000000000000000000000000000000ffc400150101010000000000000000000000"
    "0000000507ffc40014110100000000000000000000000000000000ffda000c03010002110311003f009f003292ffd9");
const QByteArray smallPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000004000000020802000000f0caea34000000104944415408d763fccf8000"
    "4c486c060019350103d04625880000000049454e44ae426082");

// A 2 x 1 GIF, green: Qt reads GIF but does not write it.
const QByteArray gif = QByteArray::fromHex("47494638396102000100800000" "00ff00000000" "2c000000000200010000" "02" "02040a" "00" "3b");

// Each channel may differ by up to 39. Against pure red, (230, 20, 10) passes with differences of
// 25, 20 and 10, while blue fails by 255.
bool closeTo(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

// QtTest runs the slots in the order they are declared, so the plug-in test has to stay at the
// top: the others encode pictures, and the writer would load the plug-ins whose absence it checks.
class TestPictureDecode : public QObject {
    Q_OBJECT
private slots:
    // First, while the process has loaded no image plug-in yet.
    void decodingLoadsOnlyTheReaderOfTheKind();
    void kindFromSignature_data();
    void kindFromSignature();
    void decodesEachKind_data();
    void decodesEachKind();
    void coverDecodesNoLargerThanNeeded_data();
    void coverDecodesNoLargerThanNeeded();
    void orientationTagTurnsThePictureUpright();
    void brokenBytesGiveNothing_data();
    void brokenBytesGiveNothing();
};

void TestPictureDecode::decodingLoadsOnlyTheReaderOfTheKind()
{
#ifndef Q_OS_LINUX
    QSKIP("reads the process's mappings from /proc");
#else
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
    // Both files must be installed for the result to mean something: the JPEG one has to appear
    // among the mappings, and the GIF one has to be there to be left out.
    if (!plugins.exists(QStringLiteral("libqjpeg.so")) || !plugins.exists(QStringLiteral("libqgif.so")))
        QSKIP("Qt's JPEG and GIF plug-ins are not installed");
    QCOMPARE(pictures::decode(smallJpeg).size(), QSize(16, 8));
    QCOMPARE(pictures::decode(smallPng).size(), QSize(4, 2));  // built into Qt

    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    // The mappings are read after both decodes, so they show whatever those calls loaded.
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("/libqjpeg.so"));
    // Asked without a kind, Qt would have loaded every plug-in to ask each about the bytes.
    for (const char *other : {"/libqgif.so", "/libqico.so", "/libqtiff.so", "/libqwebp.so", "/libqmng.so"})
        QVERIFY2(!mapped.contains(other), other);
#endif
}

void TestPictureDecode::kindFromSignature_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("png") << encoded(halves(4, 4), "png") << QByteArray("png");
    QTest::newRow("jpeg") << encoded(halves(4, 4), "jpeg") << QByteArray("jpeg");
    QTest::newRow("gif") << gif << QByteArray("gif");
    QTest::newRow("bmp") << encoded(halves(4, 4), "bmp") << QByteArray("bmp");
    // The length of 16 is given because the literal contains zero bytes; without it the array
    // would end at the first of them. The four letters after the 8 bytes of RIFF tag and size tell
    // this row from the next.
    QTest::newRow("webp") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << QByteArray("webp");
    QTest::newRow("other RIFF") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << QByteArray();
    QTest::newRow("text") << QByteArray("not a picture") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Only 6 of the 8 signature bytes are present, which must not count as a PNG.
    QTest::newRow("png signature cut short") << QByteArray("\x89PNG\r\n") << QByteArray();
}

// An empty kind stands for bytes that match no known signature.
void TestPictureDecode::kindFromSignature()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, kind);
    QCOMPARE(pictures::formatOf(bytes), kind);
}

void TestPictureDecode::decodesEachKind_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("left");
    QTest::newRow("png") << encoded(halves(40, 30), "png") << QSize(40, 30) << QColor(Qt::red);
    QTest::newRow("jpeg") << encoded(halves(40, 30), "jpeg") << QSize(40, 30) << QColor(Qt::red);
    QTest::newRow("bmp") << encoded(halves(40, 30), "bmp") << QSize(40, 30) << QColor(Qt::red);
    QTest::newRow("gif") << gif << QSize(2, 1) << QColor(Qt::green);
    // No signature we know: Qt's own detection still reads it.
    QTest::newRow("ppm") << encoded(halves(40, 30), "ppm") << QSize(40, 30) << QColor(Qt::red);
}

void TestPictureDecode::decodesEachKind()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QColor, left);
    const QImage image = pictures::decode(bytes);
    QCOMPARE(image.size(), size);
    // The top left pixel lies in the red half, or in the green of the GIF.
    QVERIFY(closeTo(image.pixelColor(0, 0), left));
}

void TestPictureDecode::coverDecodesNoLargerThanNeeded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("cover");
    QTest::addColumn<QSize>("size");
    // The larger of the two scale factors wins. For 400 x 300 into 40 x 40 they are 0.1 and 0.133,
    // so the height becomes 40 and the width 53.3, expected as 54. Into 200 x 50 they are 0.5 and
    // 0.167, which gives 200 x 150.
    const QByteArray jpeg = encoded(halves(400, 300), "jpeg");
    const QByteArray png = encoded(halves(400, 300), "png");
    // The smaller side fills the box; the other keeps the aspect ratio.
    QTest::newRow("jpeg into a square") << jpeg << QSize(40, 40) << QSize(54, 40);
    QTest::newRow("png into a square") << png << QSize(40, 40) << QSize(54, 40);
    QTest::newRow("jpeg into a wide box") << jpeg << QSize(200, 50) << QSize(200, 150);
    // Never larger than stored.
    QTest::newRow("box larger than the picture") << jpeg << QSize(800, 800) << QSize(400, 300);
    // QSize() is -1 x -1 and thus invalid, while QSize(0, 0) is valid but empty; both mean
    // decoding at the stored size.
    QTest::newRow("no box") << jpeg << QSize() << QSize(400, 300);
    QTest::newRow("empty box") << jpeg << QSize(0, 0) << QSize(400, 300);
}

void TestPictureDecode::coverDecodesNoLargerThanNeeded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, cover);
    QFETCH(QSize, size);
    const QImage image = pictures::decode(bytes, cover);
    QCOMPARE(image.size(), size);
    // Samples lie a little inside the left and right edges. Finding both colours shows that the
    // picture was scaled as a whole and not cropped to the box.
    QVERIFY(closeTo(image.pixelColor(2, image.height() / 2), Qt::red));
    QVERIFY(closeTo(image.pixelColor(image.width() - 3, image.height() / 2), Qt::blue));
}

void TestPictureDecode::orientationTagTurnsThePictureUpright()
{
    // Stored 400 x 300 with the tag "turn a quarter clockwise": upright it is 300 x 400, and the
    // stored left half (red) is on top.
    const QByteArray jpeg = encoded(halves(400, 300), "jpeg", QImageIOHandler::TransformationRotate90);
    const QImage full = pictures::decode(jpeg);
    QCOMPARE(full.size(), QSize(300, 400));
    QVERIFY(closeTo(full.pixelColor(150, 10), Qt::red));
    QVERIFY(closeTo(full.pixelColor(150, 390), Qt::blue));

    // The box applies to the upright picture: 300 x 400 is scaled by 40 / 300, which gives 40 x
    // 53.3, expected as 40 x 54. The lower sample at 51 is then two rows above the last one, 53.
    const QImage small = pictures::decode(jpeg, QSize(40, 40));
    QCOMPARE(small.size(), QSize(40, 54));
    QVERIFY(closeTo(small.pixelColor(20, 2), Qt::red));
    QVERIFY(closeTo(small.pixelColor(20, 51), Qt::blue));
}

// The WebP row uses the same bytes that are recognised as webp above, so a known signature alone
// must not pass for a picture.
void TestPictureDecode::brokenBytesGiveNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray jpeg = encoded(halves(40, 30), "jpeg");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("not a picture");
    QTest::newRow("jpeg signature, then nothing") << jpeg.left(3);
    QTest::newRow("png signature, then nothing") << QByteArray("\x89PNG\r\n\x1a\n");
    QTest::newRow("webp signature, then nothing") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16);
}

// Decoding is tried with and without a box, since fitting to a box needs a picture size that these
// bytes cannot supply.
void TestPictureDecode::brokenBytesGiveNothing()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(pictures::decode(bytes).isNull());
    QVERIFY(pictures::decode(bytes, QSize(40, 40)).isNull());
}

QTEST_MAIN(TestPictureDecode)
#include "tst_picture_decode.moc"
