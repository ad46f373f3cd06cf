#include "core/theme/fonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QResource>

#include <algorithm>
#include <cmath>

namespace fonts {
namespace {

double g_textScale = 1.0;

struct Face {
    const QString *family;
    const char *file;
};

const Face kFaces[] = {
    {&plusJakartaSans, ":/fonts/PlusJakartaSans-Regular.ttf"},
    {&plusJakartaSans, ":/fonts/PlusJakartaSans-Medium.ttf"},
    {&plusJakartaSans, ":/fonts/PlusJakartaSans-SemiBold.ttf"},
    {&plusJakartaSans, ":/fonts/PlusJakartaSans-Bold.ttf"},
    {&sora, ":/fonts/Sora-SemiBold.ttf"},
    {&sora, ":/fonts/Sora-Bold.ttf"},
    {&jetBrainsMono, ":/fonts/JetBrainsMono-SemiBold.ttf"},
    {&materialIcons, ":/fonts/MaterialIcons-Regular.ttf"},
};

int addFace(const char *file)
{
    // The resources hold the fonts uncompressed: the font database reads them in place, from the
    // library's mapped pages, instead of a copy on the heap.
    const QResource resource(QString::fromLatin1(file));
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size()));
    return QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

// Registers the faces of one family the first time it is asked for, so a screen that never
// shows a family never loads it. False when a face failed to load (logged once).
bool ensureFamily(const QString &family)
{
    static QHash<QString, bool> loaded;
    if (const auto it = loaded.constFind(family); it != loaded.cend())
        return *it;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    bool ok = true;
    for (const Face &face : kFaces) {
        if (*face.family != family)
            continue;
        if (addFace(face.file) < 0) {
            qWarning().noquote() << "Embedded font could not be loaded:" << face.file;
            ok = false;
        }
    }
    loaded.insert(family, ok);
    return ok;
}

} // namespace

bool ensureLoaded()
{
    bool ok = true;
    for (const QString *family : {&plusJakartaSans, &sora, &jetBrainsMono, &materialIcons})
        ok = ensureFamily(*family) && ok;
    return ok;
}

void setTextScale(double scale)
{
    // Nonsense from a setting (0, a negative or huge factor) must not make the text vanish or explode.
    g_textScale = std::isfinite(scale) ? std::clamp(scale, 0.5, 4.0) : 1.0;
}

double textScale()
{
    return g_textScale;
}

int scaled(double pixelSize)
{
    return qMax(1, qRound(pixelSize * g_textScale));
}

QFont font(const QString &family, int pixelSize, int weight, double letterSpacing)
{
    ensureFamily(family);
    QFont f(family);
    f.setPixelSize(family == materialIcons ? pixelSize : scaled(pixelSize));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

} // namespace fonts
