#include "core/theme/fonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QGuiApplication>

namespace fonts {
namespace {

const char *const kFiles[] = {
    ":/fonts/PlusJakartaSans-Regular.ttf", ":/fonts/PlusJakartaSans-Medium.ttf",
    ":/fonts/PlusJakartaSans-SemiBold.ttf", ":/fonts/PlusJakartaSans-Bold.ttf",
    ":/fonts/Sora-SemiBold.ttf",           ":/fonts/Sora-Bold.ttf",
    ":/fonts/JetBrainsMono-SemiBold.ttf",
    ":/fonts/MaterialIcons-Regular.ttf",
};

} // namespace

bool ensureLoaded()
{
    static int state = 0;  // 0 not tried, 1 all loaded, -1 something failed
    if (state != 0)
        return state > 0;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    state = 1;
    for (const char *file : kFiles) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
            qWarning().noquote() << "Embedded font could not be loaded:" << file;
            state = -1;
        }
    }
    return state > 0;
}

QFont font(const QString &family, int pixelSize, int weight, double letterSpacing)
{
    ensureLoaded();
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

} // namespace fonts
