#include "core/router/app_router.h"

#include "splash_screen.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"
#include "features/auth/presentation/screens/verify_email_screen.h"
#include "features/home/presentation/home_screen.h"
#include "features/profile/presentation/screens/profile_screen.h"

#include <QUrl>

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

AppRouter::AppRouter(QList<Route> routes, const QString &initialLocation) : _routes(std::move(routes))
{
    _stack.append(RouteMatch::parse(resolve(initialLocation)));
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

void AppRouter::setStatus(AuthStatus status)
{
    if (status == _status)
        return;
    _status = status;
    Q_EMIT statusChanged(status);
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

const AppRouter::Route *AppRouter::routeFor(const QString &path) const
{
    for (const Route &route : _routes)
        if (route.path == path)
            return &route;
    return nullptr;
}

QString AppRouter::resolve(const QString &location) const
{
    QString target = location;
    for (int hop = 0; hop < kRedirectLimit; ++hop) {
        const auto next = redirect(RouteMatch::parse(target).path, _status);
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

QList<AppRouter::Route> appRoutes()
{
    return {
        {QString::fromLatin1(routes::splash),
         [](const RouteMatch &, ProviderContainer &) -> QWidget * { return new SplashScreen; }},
        {QString::fromLatin1(routes::login),
         [](const RouteMatch &, ProviderContainer &c) -> QWidget * { return new LoginScreen(c); }},
        {QString::fromLatin1(routes::registration),
         [](const RouteMatch &, ProviderContainer &c) -> QWidget * { return new RegisterScreen(c); }},
        {QString::fromLatin1(routes::forgotPassword),
         [](const RouteMatch &, ProviderContainer &c) -> QWidget * { return new ForgotPasswordScreen(c); }},
        {QString::fromLatin1(routes::verifyEmail),
         [](const RouteMatch &match, ProviderContainer &c) -> QWidget * {
             return new VerifyEmailScreen(match.queryParameter(QStringLiteral("email")).value_or(QString()), c);
         }},
        {QString::fromLatin1(routes::home),
         [](const RouteMatch &, ProviderContainer &c) -> QWidget * { return new HomeScreen(c); }},
        {QString::fromLatin1(routes::profile),
         [](const RouteMatch &, ProviderContainer &c) -> QWidget * { return new ProfileScreen(c); }},
    };
}

const Provider<AppRouter> routerProvider{"routerProvider", [](ProviderContainer &c) {
    auto router = std::make_shared<AppRouter>(appRoutes());
    // Immediate delivery: the current status now, every later one as it comes. Reading the
    // controller creates it, which starts the stored-session check.
    auto auth = c.readShared(authControllerProvider);
    router->setStatus(auth->state().status());
    std::weak_ptr<AuthController> weakAuth = auth;
    QObject::connect(auth.get(), &AuthController::changed, router.get(), [r = router.get(), weakAuth] {
        if (auto controller = weakAuth.lock())
            r->setStatus(controller->state().status());
    });
    return router;
}};
