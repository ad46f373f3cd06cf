/*
 * Decides which screen the router shows for a path and an auth status. provideAppRouter installs a
 * factory that builds the router over the route table and links it to the auth controller. A
 * controller change then goes to the status holder, whose signal makes the router refresh, and the
 * redirect callback asks authRedirect with the holder's current status.
 */
#include "routes.h"

#include "core/router/route_names.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"
#include "features/auth/presentation/screens/verify_email_screen.h"
#include "features/home/presentation/home_screen.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "splash_screen.h"

void AuthStatusHolder::setStatus(AuthStatus status)
{
    // The controller can report a change that leaves the status as it was; stopping here spares
    // the router a refresh.
    if (status == _status)
        return;
    // Stored before the signal goes out, because the redirect rule reads status() and not the
    // signal's argument.
    _status = status;
    Q_EMIT changed(status);
}

bool isPublicPath(const QString &path)
{
    // The match is exact, so "/login/" or a path that still carries its query does not count as
    // public.
    return path == QLatin1String(route_paths::login) || path == QLatin1String(route_paths::registration)
        || path == QLatin1String(route_paths::forgotPassword) || path == QLatin1String(route_paths::verifyEmail);
}

std::optional<QString> authRedirect(const QString &path, AuthStatus status)
{
    const bool isSplash = path == QLatin1String(route_paths::splash);
    // Each target is itself left alone under the same status, so a redirect settles after one
    // step: signed out, "/profile" gives "/login", and "/login" gives nothing.
    switch (status) {
    case AuthStatus::unknown:
        // Public paths wait on the splash too until the status is known.
        return isSplash ? std::nullopt : std::optional<QString>(QString::fromLatin1(route_paths::splash));
    case AuthStatus::unauthenticated:
        // The splash is not public, so a session check that ends signed out moves on from there to
        // "/login".
        return isPublicPath(path) ? std::nullopt : std::optional<QString>(QString::fromLatin1(route_paths::login));
    case AuthStatus::authenticated:
        return (isPublicPath(path) || isSplash) ? std::optional<QString>(QString::fromLatin1(route_paths::home))
                                                : std::nullopt;
    }
    return std::nullopt;
}

QList<AppRouter::Route> appRoutes()
{
    const auto route = [](const char *name, const char *path, AppRouter::PageFactory build) {
        return AppRouter::Route{QString::fromLatin1(name), QString::fromLatin1(path), std::move(build)};
    };
    return {
        route(routes::splash, route_paths::splash,
              [](const RouteMatch &, ProviderContainer &) -> QWidget * { return new SplashScreen; }),
        route(routes::login, route_paths::login,
              [](const RouteMatch &, ProviderContainer &c) -> QWidget * { return new LoginScreen(c); }),
        route(routes::registration, route_paths::registration,
              [](const RouteMatch &, ProviderContainer &c) -> QWidget * { return new RegisterScreen(c); }),
        route(routes::forgotPassword, route_paths::forgotPassword,
              [](const RouteMatch &, ProviderContainer &c) -> QWidget * { return new ForgotPasswordScreen(c); }),
        route(routes::verifyEmail, route_paths::verifyEmail,
              [](const RouteMatch &match, ProviderContainer &c) -> QWidget * {
                  return new VerifyEmailScreen(match.queryParameter(QStringLiteral("email")).value_or(QString()), c);
              }),
        route(routes::home, route_paths::home,
              [](const RouteMatch &, ProviderContainer &c) -> QWidget * { return new HomeScreen(c); }),
        route(routes::profile, route_paths::profile,
              [](const RouteMatch &, ProviderContainer &c) -> QWidget * { return new ProfileScreen(c); }),
    };
}

std::shared_ptr<AppRouter> createAuthRouter(QList<AppRouter::Route> routes)
{
    // Parented to the router once that exists; the rule is not run before the constructor's
    // first resolve, which reads the holder's initial status.
    auto *status = new AuthStatusHolder;
    // The callback holds a raw pointer to the holder; parenting it to the router below ties the
    // two lifetimes together.
    auto router = std::make_shared<AppRouter>(
        std::move(routes), [status](const QString &path) { return authRedirect(path, status->status()); },
        QString::fromLatin1(route_paths::login));
    status->setParent(router.get());
    QObject::connect(status, &AuthStatusHolder::changed, router.get(), &AppRouter::refresh);
    return router;
}

AuthStatusHolder *statusHolderOf(const AppRouter &router)
{
    // Gives null for a router that has no such direct child.
    return router.findChild<AuthStatusHolder *>(QString(), Qt::FindDirectChildrenOnly);
}

void provideAppRouter(ProviderContainer &container)
{
    container.overrideWith(routerProvider, [](ProviderContainer &c) {
        auto router = createAuthRouter(appRoutes());
        AuthStatusHolder *status = statusHolderOf(*router);
        // Immediate delivery: the current status now, every later one as it comes. Reading the
        // controller creates it, which starts the stored-session check.
        auto auth = c.readShared(authControllerProvider);
        // The holder starts at unknown; without this line a status already settled would stay
        // unseen until the controller's next change.
        status->setStatus(auth->state().status());
        // A shared pointer captured in the controller's own connection would keep the controller
        // alive as long as that connection stands.
        std::weak_ptr<AuthController> weakAuth = auth;
        QObject::connect(auth.get(), &AuthController::changed, status, [status, weakAuth] {
            if (auto controller = weakAuth.lock())
                status->setStatus(controller->state().status());
        });
        return router;
    });
}
