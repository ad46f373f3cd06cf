#include "core/platform/asset_bundle.h"
#include "core/ui/asset_image.h"
#include "core/ui/picture_decode.h"

#include <QtTest>

namespace {

const QString logo = QStringLiteral("assets/branding/logo_transparent.png");

int decodedHeight(const std::optional<QByteArray> &bytes)
{
    return bytes ? pictures::decode(*bytes).height() : -1;
}

} // namespace

class TestAssetImage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The logo ships at 512 px and as copies of 36, 72, 104 and 208 px: the smallest that is high
    // enough is read, the logo itself above the largest copy.
    void theSmallestCopyHighEnoughIsRead_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("read");
        QTest::newRow("nothing asked") << 0 << 36;
        QTest::newRow("the mark, 1x") << 36 << 36;
        QTest::newRow("the mark, 1.25x") << 45 << 72;
        QTest::newRow("the mark, 2x") << 72 << 72;
        QTest::newRow("the splash, 1x") << 104 << 104;
        QTest::newRow("the splash, 1.5x") << 156 << 208;
        QTest::newRow("the splash, 2x") << 208 << 208;
        QTest::newRow("the splash, 3x") << 312 << 512;
        QTest::newRow("above the logo") << 2000 << 512;
    }
    void theSmallestCopyHighEnoughIsRead()
    {
        QFETCH(int, height);
        QFETCH(int, read);
        QCOMPARE(decodedHeight(assets::loadForHeight(logo, height)), read);
    }

    void aPictureWithoutCopiesIsItself()
    {
        QCOMPARE(assets::loadForHeight(QStringLiteral("lib/core/localization/i18n/languages.json"), 10),
                 assets::load(QStringLiteral("lib/core/localization/i18n/languages.json")));
        QVERIFY(!assets::loadForHeight(QStringLiteral("assets/branding/none.png"), 10));
    }

    // A replaced bundle (tests of a missing or broken file) answers for the path asked.
    void aReplacedBundleAnswersForThePath()
    {
        QStringList asked;
        assets::setOverride([&asked](const QString &path) -> std::optional<QByteArray> {
            asked << path;
            return std::nullopt;
        });
        const AssetPicture missing(logo, 36, 1.0);
        assets::setOverride({});
        QCOMPARE(asked, QStringList{logo});
        QVERIFY(missing.isNull());
        QCOMPARE(missing.size(), QSize(36, 36));
        QVERIFY(missing.scaledFor(1.0).isNull());
    }

    // Each ratio gets a bitmap of its own device size; a ratio above what the first copy covers
    // reads a larger copy instead of blowing the small one up.
    void thePictureIsScaledForEachRatio()
    {
        const AssetPicture mark(logo, 36, 1.0);
        QCOMPARE(mark.size(), QSize(36, 36));
        for (const double ratio : {1.0, 1.5, 2.0, 3.0}) {
            const QImage image = mark.scaledFor(ratio);
            QCOMPARE(image.height(), qRound(36 * ratio));
            QCOMPARE(image.devicePixelRatio(), ratio);
        }
        // At 3x, drawn from a copy of at least 108 px: the same pixels as from the 512-px logo,
        // up to the filters' rounding. Blown up from 36 px, the edges would smear.
        const QImage fromCopy = mark.scaledFor(3.0).convertToFormat(QImage::Format_ARGB32);
        const QImage fromLogo = pictures::decode(*assets::load(logo))
                                    .scaled(108, 108, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32);
        int far = 0;
        for (int y = 0; y < 108; ++y)
            for (int x = 0; x < 108; ++x)
                if (qAbs(qAlpha(fromCopy.pixel(x, y)) - qAlpha(fromLogo.pixel(x, y))) > 48)
                    ++far;
        QVERIFY2(far < 108 * 108 / 100, qPrintable(QString::number(far)));
    }
};

QTEST_MAIN(TestAssetImage)
#include "tst_asset_image.moc"
