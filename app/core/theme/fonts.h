#pragma once

#include <QFont>
#include <QString>

// The embedded font families (Qt resources under ":/fonts/"), each registered with the font
// database the first time a font of it is asked for. Needs a QGuiApplication; without one it does nothing.
namespace fonts {

inline const QString plusJakartaSans = QStringLiteral("Plus Jakarta Sans");
inline const QString sora = QStringLiteral("Sora");
// Monospace, for texts read character by character (two-factor key, recovery codes).
inline const QString jetBrainsMono = QStringLiteral("JetBrains Mono");
inline const QString materialIcons = QStringLiteral("Material Icons");

// Registers every embedded face; later calls return at once. False when a face failed to load
// (the family then falls back to a system font, which is logged once).
bool ensureLoaded();

// A font of the family at a size in logical pixels, so it looks the same on every platform's DPI,
// times the text scale for text (icons of the icon font keep their size).
QFont font(const QString &family, int pixelSize, int weight, double letterSpacing = 0);

// The desktop's text size as a multiple of the normal one (1 until set; kept within 0.5 to 4).
// Fonts made afterwards follow it; themes built afterwards carry it.
void setTextScale(double scale);
double textScale();
// A text size in logical pixels at the current text scale.
int scaled(double pixelSize);

} // namespace fonts
