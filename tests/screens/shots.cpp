/*
 * Holds the run state and the waiting helpers that the render programs share. begin() fixes the
 * output folder and lists the theme and language pairs, and has to run before the first save(),
 * which builds its path from that folder. settle() and waitUntil() drive the event loop by hand
 * between pictures. save() and fail() add to one failure count, which exitCode() turns into the
 * result of the process.
 */
#include "shots.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>

#include <cstdio>

namespace shots {

namespace {
QString g_out;
int g_failures = 0;
} // namespace

std::optional<QList<Shot>> begin(const QStringList &arguments, const QString &defaultFolder)
{
    // The argument after the option, or an empty string when the option is missing or comes last;
    // empty means the default applies.
    const auto valueOf = [&](const char *option) {
        const auto at = arguments.indexOf(QLatin1String(option));
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
    };
    g_out = valueOf("--out").isEmpty() ? defaultFolder : valueOf("--out");
    QStringList themes{QStringLiteral("light"), QStringLiteral("dark")};
    QStringList languages{QStringLiteral("hu"), QStringLiteral("en")};
    if (const QString theme = valueOf("--theme"); !theme.isEmpty())
        themes = {theme};
    if (const QString language = valueOf("--language"); !language.isEmpty())
        languages = {language};
    // Creates missing parent folders too, and succeeds when the folder already exists.
    if (!QDir().mkpath(g_out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(g_out));
        return std::nullopt;
    }
    // Themes on the outside: light-hu, light-en, dark-hu, dark-en.
    QList<Shot> all;
    for (const QString &theme : themes)
        for (const QString &language : languages)
            all.append({theme, language});
    return all;
}

void settle(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        // processEvents() does not deliver deleteLater() requests made outside a running event
        // loop, so without this line closed sheets would never go away.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Calls `done` at least twice, so it must not have side effects. The last call decides, so a
// condition met in the final round still counts.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

void save(const QImage &image, const QString &name, const Shot &shot)
{
    const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(g_out, name, shot.theme, shot.language);
    // The .png ending selects the format; a null image is counted like a failed write.
    if (image.isNull() || !image.save(file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(file));
}

void fail(const QString &what, const Shot &shot)
{
    std::fprintf(stderr, "%s (%s, %s) did not come up\n", qPrintable(what), qPrintable(shot.theme),
                 qPrintable(shot.language));
    ++g_failures;
}

int exitCode()
{
    return g_failures == 0 ? 0 : 1;
}

QByteArray sessionJson(const char *id, const char *device, const char *platform, bool current, qint64 secondsAgo)
{
    const QString seen = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(Qt::ISODate);
    // The values go in unescaped, so they must not contain quotes or backslashes. `device` is read
    // as UTF-8 for names such as Okostévé. The remainder by 200 keeps the last part of the address
    // between 0 and 199.
    return QStringLiteral(R"({"id":"%1","device":"%2","platform":"%3","ip_address":"198.51.100.%4","last_seen":"%5","current":%6})")
        .arg(QLatin1String(id), QString::fromUtf8(device), QLatin1String(platform), QString::number(qHash(QByteArray(id)) % 200),
             seen, current ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

ScriptedHttpServer::Response demoSessions()
{
    return ScriptedHttpServer::Response::json(
        "[" + sessionJson("c", "Linux workstation (Debian 12)", "linux", true, 0) + ","
        + sessionJson("p", "iPhone 15 (iOS 17.4)", "ios", false, 5 * 60) + ","
        + sessionJson("w", "DESKTOP-7KQ2M (Windows 11 Pro)", "windows", false, 3 * 3600) + ","
        + sessionJson("t", "Okostévé", "tizen", false, 2 * 86400) + ","
        + sessionJson("b", "Chrome 123 (web)", "web", false, 40 * 86400) + "]");
}

} // namespace shots
