#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// A glyph of the Material Icons font, by its code point.
struct Icon {
    char16_t codepoint = 0;

    bool isNull() const { return codepoint == 0; }
    QString text() const { return QString(QChar(codepoint)); }
    bool operator==(const Icon &) const = default;

    // Draws the glyph `size` logical pixels square, centred in `rect`.
    void paint(QPainter &painter, const QRectF &rect, int size, const QColor &color) const;
    // For stock widgets that take a QIcon; sharp at the given device pixel ratio.
    QIcon toQIcon(int size, const QColor &color, double devicePixelRatio = 2.0) const;
};

// The glyphs the client uses, named as in the Material Icons set.
namespace icons {
inline constexpr Icon mailOutline{0xE0E1};
inline constexpr Icon markEmailUnread{0xF18A};
inline constexpr Icon markEmailRead{0xF18C};
inline constexpr Icon lockOutline{0xE899};
inline constexpr Icon lockReset{0xEADE};
inline constexpr Icon personOutline{0xE7FF};
inline constexpr Icon person{0xE7FD};
inline constexpr Icon badge{0xEA67};
inline constexpr Icon alternateEmail{0xE0E6};
inline constexpr Icon visibility{0xE8F4};
inline constexpr Icon visibilityOff{0xE8F5};
inline constexpr Icon logout{0xE9BA};
inline constexpr Icon checkCircle{0xE86C};
inline constexpr Icon check{0xE5CA};
inline constexpr Icon arrowBack{0xE5C4};
inline constexpr Icon contentCopy{0xE14D};
inline constexpr Icon fileDownload{0xE2C4};
inline constexpr Icon devices{0xE1B1};
inline constexpr Icon smartphone{0xE32C};
inline constexpr Icon desktopWindows{0xE30C};
inline constexpr Icon publicGlobe{0xE80B};
inline constexpr Icon refresh{0xE5D5};
inline constexpr Icon edit{0xE3C9};
inline constexpr Icon cameraAlt{0xE3B0};
inline constexpr Icon chevronRight{0xE5CC};
inline constexpr Icon expandMore{0xE5CF};
inline constexpr Icon darkMode{0xE51C};
inline constexpr Icon lightMode{0xE518};
inline constexpr Icon contrast{0xEB37};
inline constexpr Icon language{0xE894};
inline constexpr Icon security{0xE32A};
inline constexpr Icon verifiedUser{0xE8E8};
inline constexpr Icon powerSettingsNew{0xE8AC};
inline constexpr Icon deleteOutline{0xE92E};
inline constexpr Icon close{0xE5CD};
inline constexpr Icon errorOutline{0xE001};
inline constexpr Icon infoOutline{0xE88F};
inline constexpr Icon cloudOff{0xE2C1};
inline constexpr Icon shield{0xE9E0};
inline constexpr Icon devicesOther{0xE337};
} // namespace icons

// The icon font at a pixel size (the glyphs fill a square em box).
QFont iconFont(int pixelSize);
