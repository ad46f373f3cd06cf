#pragma once

#include "support/scripted_http_server.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the render programs share: where the pictures go and in which themes and languages, waiting
// without a test framework, saving with a count of what failed, and a demo account's devices.
namespace shots {

struct Shot {
    QString theme;     // "light" or "dark"
    QString language;  // "hu" or "en"
};

// From the arguments: --out DIR (else `defaultFolder`), --theme light|dark and --language hu|en
// (else both of each). Creates the folder; nothing when it cannot.
std::optional<QList<Shot>> begin(const QStringList &arguments, const QString &defaultFolder);

// The programs never enter exec(): each round also sends the deferred deletions (a closed sheet).
void settle(int rounds = 10);
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// Writes <out>/<name>-<theme>-<language>.png and prints its path.
void save(const QImage &image, const QString &name, const Shot &shot);
void fail(const QString &what, const Shot &shot);
// 0 when every picture came up and was written.
int exitCode();

// Five devices of the demo account: this one, a phone, a Windows machine, an unknown platform and
// a browser, last seen from now to forty days ago.
ScriptedHttpServer::Response demoSessions();
QByteArray sessionJson(const char *id, const char *device, const char *platform, bool current, qint64 secondsAgo);

} // namespace shots
