/*
 * Turns the desktop's settings into one DesktopPreferences value: less motion and a text scale. On
 * Linux the constructor takes a first value from kdeglobals, then asks the portal; its replies and
 * later changes both pass through take, which stores them and signals if the combined result
 * differs. On macOS an observer keeps a single flag current. preferences works out the result from
 * the stored fields at each call, so a setting that never arrived leaves its default.
 */
#include "desktop_settings.h"

#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cmath>

#ifdef Q_OS_LINUX
#include "core/platform/settings_portal.h"
#endif

#ifdef Q_OS_MACOS
#include "desktop_settings_mac.h"
#endif

namespace {

const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimationsKey = QStringLiteral("enable-animations");
const QString textScalingKey = QStringLiteral("text-scaling-factor");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString animationFactorKey = QStringLiteral("AnimationDurationFactor");

std::optional<double> number(const QVariant &value)
{
    bool ok = false;
    // KDE's portal hands its settings over as text.
    const double n = value.userType() == QMetaType::QString ? value.toString().toDouble(&ok) : value.toDouble(&ok);
    return ok && std::isfinite(n) ? std::optional(n) : std::nullopt;
}

} // namespace

NativeDesktopSettings::NativeDesktopSettings(bool platformScalesText) : _platformScalesText(platformScalesText)
{
#ifdef Q_OS_LINUX
    // Until (or without) a portal: what kdeglobals says now.
    const QString kdeglobals = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    if (!kdeglobals.isEmpty())
        _animationFactor = kdeAnimationFactor(kdeglobals);

    auto *portal = new SettingsPortal(this);
    // Connected before the reads are sent, so a change that comes while they are pending is not
    // missed.
    connect(portal, &SettingsPortal::changed, this, &NativeDesktopSettings::take);
    const std::pair<QString, QString> wanted[] = {
        {gnomeInterface, enableAnimationsKey}, {gnomeInterface, textScalingKey}, {kdeGroup, animationFactorKey}};
    for (const auto &[group, key] : wanted) {
        portal->read(group, key, [this, group, key](std::optional<QVariant> value) {
            // No portal, or a setting it does not know: the defaults stay.
            if (value)
                take(group, key, *value);
        });
    }
#elif defined(Q_OS_MACOS)
    _macReduceMotion = macReduceMotion();
    _macObserver = macObserveAccessibilityDisplay([this] {
        const bool reduce = macReduceMotion();
        // The notification covers the other display options too, so an unchanged flag ends here.
        if (reduce == _macReduceMotion)
            return;
        _macReduceMotion = reduce;
        Q_EMIT changed();
    });
#endif
}

NativeDesktopSettings::~NativeDesktopSettings()
{
#ifdef Q_OS_MACOS
    // The observer's callback captures this object, so it must not stay registered after it.
    macStopObserving(_macObserver);
#endif
}

DesktopPreferences NativeDesktopSettings::preferences() const
{
    DesktopPreferences preferences;
    // An unset field asks for nothing, and either source is enough alone: a factor of 0 reduces
    // motion, 0.5 does not.
    preferences.reduceMotion = (_animations && !*_animations) || (_animationFactor && *_animationFactor == 0);
#ifdef Q_OS_MACOS
    preferences.reduceMotion = preferences.reduceMotion || _macReduceMotion;
#endif
    // Where the platform already scales by 1.25, applying the factor again would give about 1.56.
    // Zero and negative factors are ignored.
    if (_textScale && *_textScale > 0 && !_platformScalesText)
        preferences.textScale = *_textScale;
    return preferences;
}

bool NativeDesktopSettings::platformAppliesFontResolution()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

std::optional<double> NativeDesktopSettings::kdeAnimationFactor(const QString &kdeglobalsPath)
{
    QFile file(kdeglobalsPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // "[KDE]", also with a flag such as "[KDE][$i]".
            inGroup = line == QLatin1String("[KDE]") || line.startsWith(QLatin1String("[KDE]["));
            continue;
        }
        if (!inGroup)
            continue;
        // For "AnimationDurationFactor[$i]=0" the name is what stands before the bracket and the
        // value is "0". The first match in the group decides, even if its value is no number.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // A key may carry a flag too: "AnimationDurationFactor[$i]".
        if (line.left(eq).section(QLatin1Char('['), 0, 0).trimmed() == animationFactorKey)
            return number(line.mid(eq + 1).trimmed());
    }
    return std::nullopt;
}

void NativeDesktopSettings::take(const QString &group, const QString &key, const QVariant &value)
{
    // Compared as a whole, so a factor going from 0.5 to 1 is stored without a signal.
    const DesktopPreferences before = preferences();
    // A value that is not a bool falls through to the return and keeps the earlier one, whereas an
    // unusable number below clears its field.
    if (group == gnomeInterface && key == enableAnimationsKey && value.userType() == QMetaType::Bool)
        _animations = value.toBool();
    else if (group == gnomeInterface && key == textScalingKey)
        _textScale = number(value);
    else if (group == kdeGroup && key == animationFactorKey)
        _animationFactor = number(value);
    else
        return;
    if (preferences() != before)
        Q_EMIT changed();
}
