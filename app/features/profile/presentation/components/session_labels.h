#pragma once

#include "core/ui/icon.h"

#include <QDateTime>
#include <QString>

#include <optional>

class AppLocalizations;

// What a row of the signed-in devices says besides the device's own name.
namespace session_labels {

// The row's icon for a platform name, by exact comparison of the lower-case name: a phone for
// android and ios, a globe for web, a desktop for windows, macos and linux, a group of devices
// for anything else.
Icon iconFor(const QString &platform);

// The text after the IP address for a last-seen time, at `now`: "common.unknown" without one;
// else whole minutes, hours or days ago (truncated toward zero, so a time in the future reads
// "sessions.now"), and from 30 days on the local date as "2024. 03. 05." in every language.
QString lastSeenLabel(const std::optional<QDateTime> &lastSeen, const AppLocalizations &l10n, const QDateTime &now);

// The row's second line: the IP address, " • ", the last-seen text.
QString detailLine(const QString &ipAddress, const QString &lastSeen);

} // namespace session_labels
