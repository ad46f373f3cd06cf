/*
 * Picks the icon and composes the texts of a signed-in device's row; the functions keep no state,
 * and the time to measure from is passed in, so nothing here reads the clock.
 */
#include "features/profile/presentation/components/session_labels.h"

#include "core/localization/app_localizations.h"

namespace session_labels {

Icon iconFor(const QString &platform)
{
    if (platform == QLatin1String("android") || platform == QLatin1String("ios"))
        return icons::smartphone;
    if (platform == QLatin1String("web"))
        return icons::publicGlobe;
    if (platform == QLatin1String("windows") || platform == QLatin1String("macos") || platform == QLatin1String("linux"))
        return icons::desktopWindows;
    return icons::devicesOther;
}

QString lastSeenLabel(const std::optional<QDateTime> &lastSeen, const AppLocalizations &l10n, const QDateTime &now)
{
    if (!lastSeen)
        return l10n.t(QStringLiteral("common.unknown"));
    // Whole units by truncation toward zero, so anything in the future reads "now".
    const qint64 elapsedUs = lastSeen->msecsTo(now) * 1000;
    // 59,999 ms divide down to 0 minutes and read as now; 60,000 ms are the first to give 1.
    const qint64 minutes = elapsedUs / 60'000'000;
    if (minutes < 1)
        return l10n.t(QStringLiteral("sessions.now"));
    if (minutes < 60)
        return l10n.format(QStringLiteral("sessions.minutesAgo"), {{QStringLiteral("count"), minutes}});
    // 90 minutes fail the test above and divide down to 1 hour.
    const qint64 hours = elapsedUs / 3'600'000'000;
    if (hours < 24)
        return l10n.format(QStringLiteral("sessions.hoursAgo"), {{QStringLiteral("count"), hours}});
    const qint64 days = elapsedUs / 86'400'000'000;
    // 29 days and 23 hours still count as 29 days; one hour more gives 30 and falls through to the
    // date.
    if (days < 30)
        return l10n.format(QStringLiteral("sessions.daysAgo"), {{QStringLiteral("count"), days}});
    // The same form in every language.
    return lastSeen->toLocalTime().date().toString(QStringLiteral("yyyy. MM. dd."));
}

QString detailLine(const QString &ipAddress, const QString &lastSeen)
{
    return ipAddress + QStringLiteral(" • ") + lastSeen;
}

} // namespace session_labels
