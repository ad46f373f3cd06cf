// Draws the MerovaneCRM brand mark: an indigo rounded square holding a white
// "M" whose valley cradles an amber dot. Output is a 512 x 512 RGBA PNG with a
// transparent background, crisp at the 36 px brand mark and the 104 px splash
// on high-density screens.
//
// Usage: make_logo <logo.png> [preview.png]
// The preview shows the logo on the light and dark window backgrounds at the
// sizes the client uses, at 1x and 2x.

#include <QColor>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

namespace {

constexpr int kSize = 512;

const QColor kBrand(0x4F, 0x5B, 0xD5);
const QColor kBrandLight(0x6E, 0x79, 0xEE);
const QColor kBrandDeep(0x35, 0x39, 0xA6);
const QColor kAmber(0xF2, 0xA9, 0x3B);
const QColor kLightBackground(0xF7, 0xF8, 0xFC);
const QColor kDarkBackground(0x0B, 0x10, 0x20);

QImage drawLogo()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Tile: a generous corner radius reads as a soft square at 36 px.
    const QRectF tile(16, 16, 480, 480);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 124, 124);

    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0.0, kBrandLight);
    fill.setColorAt(0.5, kBrand);
    fill.setColorAt(1.0, kBrandDeep);
    p.fillPath(tilePath, fill);

    // Soft light from the top left gives the tile some depth on a dark window.
    QRadialGradient glow(QPointF(130, 90), 360);
    glow.setColorAt(0.0, QColor(255, 255, 255, 36));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillPath(tilePath, glow);

    // The letter: one stroke with round ends and joins, so it stays friendly
    // and holds its weight when scaled down.
    QPainterPath letter;
    letter.moveTo(150, 352);
    letter.lineTo(150, 178);
    letter.lineTo(256, 306);
    letter.lineTo(362, 178);
    letter.lineTo(362, 352);
    QPen stroke(Qt::white, 62, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.strokePath(letter, stroke);

    // The accent: a contact resting in the valley of the letter.
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    p.drawEllipse(QPointF(256, 160), 28, 28);

    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// One panel of the preview: the brand mark row and the splash logo on a background.
void drawPanel(QPainter &p, const QRectF &area, const QColor &background, const QColor &text,
               const QImage &logo, const QString &family)
{
    p.fillRect(area, background);
    const auto scaled = [&logo](int height) {
        return logo.scaledToHeight(height, Qt::SmoothTransformation);
    };
    QFont font(family);
    font.setWeight(QFont::DemiBold);

    qreal y = area.top() + 24;
    for (const int scale : {1, 2}) {
        const QImage mark = scaled(36 * scale);
        p.drawImage(QPointF(area.left() + 24, y), mark);
        font.setPixelSize(22 * scale);
        p.setFont(font);
        p.setPen(text);
        p.drawText(QRectF(area.left() + 24 + mark.width() + 12 * scale, y, area.width(), mark.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("MerovaneCRM"));
        y += mark.height() + 24;
    }
    qreal x = area.left() + 24;
    for (const int scale : {1, 2}) {
        const QImage splash = scaled(104 * scale);
        p.drawImage(QPointF(x, y), splash);
        x += splash.width() + 24;
    }
}

QImage drawPreview(const QImage &logo)
{
    QString family = QStringLiteral("Sans Serif");
    const QString sora = QStringLiteral(LOGO_NODE_MODULES "/@expo-google-fonts/sora/600SemiBold/Sora_600SemiBold.ttf");
    if (QFile::exists(sora)) {
        const int id = QFontDatabase::addApplicationFont(sora);
        if (id >= 0)
            family = QFontDatabase::applicationFontFamilies(id).value(0, family);
    }

    QImage preview(1000, 520, QImage::Format_ARGB32);
    QPainter p(&preview);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawPanel(p, QRectF(0, 0, 500, 520), kLightBackground, QColor(0x1A, 0x1D, 0x2E), logo, family);
    drawPanel(p, QRectF(500, 0, 500, 520), kDarkBackground, QColor(0xEE, 0xF0, 0xFA), logo, family);
    p.end();
    return preview;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc < 2 || argc > 3) {
        err << "usage: make_logo <logo.png> [preview.png]\n";
        return 2;
    }
    const QImage logo = drawLogo();
    if (!logo.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        err << "cannot write " << argv[1] << "\n";
        return 1;
    }
    if (argc == 3 && !drawPreview(logo).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        err << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
