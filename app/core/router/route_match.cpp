// Location parsing and the redirect rule: the parts of the router that read outside text and need
// no screens (a location typed into a link, a query parameter), kept apart from the route table.
#include "core/router/app_router.h"

#include <QUrl>

namespace routes {

QString encodeComponent(const QString &text)
{
    // Qt leaves A-Z a-z 0-9 - . _ ~ alone; encodeURIComponent also keeps ! * ' ( ).
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

} // namespace routes

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// %XX escapes to their bytes, read as UTF-8. "+" stays a plus sign (senders escape a real one as
// %2B), and a "%" that starts no escape is kept as written.
QString decodeComponent(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out.append(char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2])));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return QString::fromUtf8(out);
}

QString canonicalPath(QString path)
{
    if (path.isEmpty())
        return QString::fromLatin1(routes::home);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

std::optional<QString> RouteMatch::queryParameter(const QString &name) const
{
    std::optional<QString> value;
    for (const auto &[key, text] : queryParameters)
        if (key == name)
            value = text;
    return value;
}

RouteMatch RouteMatch::parse(const QString &location)
{
    RouteMatch match;
    match.location = location;
    QString rest = location;
    if (const auto hash = rest.indexOf(QLatin1Char('#')); hash >= 0)
        rest.truncate(hash);
    const auto question = rest.indexOf(QLatin1Char('?'));
    match.path = canonicalPath(decodeComponent(question >= 0 ? rest.left(question) : rest));
    if (question < 0)
        return match;
    const QString query = rest.mid(question + 1);
    for (const QString &element : query.split(QLatin1Char('&'))) {
        const auto equals = element.indexOf(QLatin1Char('='));
        if (equals < 0) {
            if (!element.isEmpty())
                match.queryParameters.append({decodeComponent(element), QString()});
        } else if (equals > 0) {
            match.queryParameters.append({decodeComponent(element.left(equals)), decodeComponent(element.mid(equals + 1))});
        }
    }
    return match;
}

bool AppRouter::isPublic(const QString &path)
{
    return path == QLatin1String(routes::login) || path == QLatin1String(routes::registration)
        || path == QLatin1String(routes::forgotPassword) || path == QLatin1String(routes::verifyEmail);
}

std::optional<QString> AppRouter::redirect(const QString &path, AuthStatus status)
{
    const bool isSplash = path == QLatin1String(routes::splash);
    switch (status) {
    case AuthStatus::unknown:
        return isSplash ? std::nullopt : std::optional<QString>(QString::fromLatin1(routes::splash));
    case AuthStatus::unauthenticated:
        return isPublic(path) ? std::nullopt : std::optional<QString>(QString::fromLatin1(routes::login));
    case AuthStatus::authenticated:
        return (isPublic(path) || isSplash) ? std::optional<QString>(QString::fromLatin1(routes::home)) : std::nullopt;
    }
    return std::nullopt;
}
