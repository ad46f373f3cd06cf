/*
 * Keeps a stack of parsed locations and moves it by request or when the sign-in status changes.
 * Requested locations first go through resolve(), which applies the redirect rule for the current
 * status, and changes to the stack after construction go through setStack(), which signals only
 * real differences. The end of the file supplies the route table and ties a router to the auth
 * controller, whose state drives setStatus().
 */
#include "core/router/app_router.h"

#include "core/router/splash_screen.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"
#include "features/auth/presentation/screens/verify_email_screen.h"
#include "features/home/presentation/home_screen.h"
#include "features/profile/presentation/screens/profile_screen.h"

namespace {

// A redirect rule that keeps sending the user on is a programming error; give up after a few hops.
constexpr int kRedirectLimit = 5;

} // namespace

AppRouter::AppRouter(QList<Route> routes, const QString &initialLocation) : _routes(std::move(routes))
{
    _stack.append(RouteMatch::parse(resolve(initialLocation)));
}

void AppRouter::setStatus(AuthStatus status)
{
    if (status == _status)
        return;
    _status = status;
    // Sent before the stack moves, so a directly connected slot still sees the old location.
    Q_EMIT statusChanged(status);
    // A page the new status still allows keeps its whole stack; otherwise the stack shrinks to the
    // single redirect target, leaving nothing to pop back to.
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
    // Work on a copy: setStack() compares with _stack, so a change made in place would look like
    // no change and send no signal.
    auto stack = _stack;
    stack.removeLast();
    setStack(std::move(stack));
}

const AppRouter::Route *AppRouter::routeFor(const QString &path) const
{
    // The first route with the path wins. The pointer refers into _routes and lives no longer than
    // that list.
    for (const Route &route : _routes)
        if (route.path == path)
            return &route;
    return nullptr;
}

QString AppRouter::resolve(const QString &location) const
{
    QString target = location;
    // For example, signed out and asking for the profile: the first hop yields login, the second
    // yields nothing, and login is returned. The rule sees only the path, so a redirect drops the
    // query of the location asked for. At the limit the last target is returned as it is.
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
    // Comparing locations is enough, since path and query are both parsed from them. Going to the
    // sole page already shown therefore does not rebuild it.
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
             // Without an email in the query the screen gets an empty text.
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
    // The connection belongs to the controller, so a shared pointer captured in its slot would
    // keep the controller alive through itself. The router is the connection's context object, so
    // the slot is disconnected when the router goes and the raw pointer is not used after that.
    std::weak_ptr<AuthController> weakAuth = auth;
    QObject::connect(auth.get(), &AuthController::changed, router.get(), [r = router.get(), weakAuth] {
        if (auto controller = weakAuth.lock())
            r->setStatus(controller->state().status());
    });
    return router;
}};
