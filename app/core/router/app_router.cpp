#include "core/router/app_router.h"

#include <QUrl>

#include <algorithm>

namespace routes {

QString encodeComponent(const QString &text)
{
    // Qt leaves A-Z a-z 0-9 - . _ ~ alone; encodeURIComponent also keeps ! * ' ( ).
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

} // namespace routes

namespace {

// A redirect rule that keeps sending the user on is a programming error; give up after a few hops.
constexpr int kRedirectLimit = 5;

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
        return QStringLiteral("/");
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

AppRouter::AppRouter(QList<Route> routes, Redirect redirect, const QString &initialLocation)
    : _routes(std::move(routes)), _redirect(std::move(redirect))
{
    _stack.append(RouteMatch::parse(resolve(initialLocation)));
}

void AppRouter::refresh()
{
    const QString target = resolve(location());
    if (target != location())
        setStack({RouteMatch::parse(target)});
}

void AppRouter::go(const QString &location)
{
    setStack({RouteMatch::parse(resolve(location))});
}

void AppRouter::push(const QString &location)
{
    const QString target = resolve(location);
    if (target != location) {
        // The rule sends the user elsewhere: that place replaces the stack, as a go would.
        setStack({RouteMatch::parse(target)});
        return;
    }
    auto stack = _stack;
    stack.append(RouteMatch::parse(target));
    setStack(std::move(stack));
}

void AppRouter::pop()
{
    if (!canPop())
        return;
    auto stack = _stack;
    stack.removeLast();
    setStack(std::move(stack));
}

std::optional<QString> AppRouter::locationOf(const QString &name, const QueryParameters &query) const
{
    const auto route = std::find_if(_routes.cbegin(), _routes.cend(), [&](const Route &r) { return r.name == name; });
    if (route == _routes.cend())
        return std::nullopt;
    QString location = route->path;
    QChar separator = QLatin1Char('?');
    for (const auto &[key, value] : query) {
        location += separator + routes::encodeComponent(key) + QLatin1Char('=') + routes::encodeComponent(value);
        separator = QLatin1Char('&');
    }
    return location;
}

void AppRouter::goNamed(const QString &name, const QueryParameters &query)
{
    if (const auto location = locationOf(name, query))
        go(*location);
    else
        qWarning("No route is named %s", qPrintable(name));
}

void AppRouter::pushNamed(const QString &name, const QueryParameters &query)
{
    if (const auto location = locationOf(name, query))
        push(*location);
    else
        qWarning("No route is named %s", qPrintable(name));
}

const AppRouter::Route *AppRouter::routeFor(const QString &path) const
{
    for (const Route &route : _routes)
        if (route.path == path)
            return &route;
    return nullptr;
}

QString AppRouter::resolve(const QString &location) const
{
    if (!_redirect)
        return location;
    QString target = location;
    for (int hop = 0; hop < kRedirectLimit; ++hop) {
        const auto next = _redirect(RouteMatch::parse(target).path);
        if (!next || *next == target)
            break;
        target = *next;
    }
    return target;
}

void AppRouter::setStack(QList<RouteMatch> stack)
{
    const bool same = stack.size() == _stack.size()
        && std::equal(stack.cbegin(), stack.cend(), _stack.cbegin(),
                      [](const RouteMatch &a, const RouteMatch &b) { return a.location == b.location; });
    if (same)
        return;
    _stack = std::move(stack);
    Q_EMIT stackChanged();
}

const Provider<AppRouter> routerProvider{"routerProvider", [](ProviderContainer &) -> std::shared_ptr<AppRouter> {
    throw NotImplementedError("routerProvider has no routes: the application root provides them (provideAppRouter)");
}};
