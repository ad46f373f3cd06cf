#pragma once

#include "core/router/app_router.h"
#include "features/auth/application/auth_state.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ProviderContainer;

// The paths of the program's routes; screens navigate by the names in core/router/route_names.h.
namespace route_paths {
inline constexpr auto splash = "/splash";
inline constexpr auto login = "/login";
inline constexpr auto registration = "/register";
inline constexpr auto forgotPassword = "/forgot-password";
inline constexpr auto verifyEmail = "/verify-email";
inline constexpr auto home = "/";
inline constexpr auto profile = "/profile";
} // namespace route_paths

// The router's status holder: the auth status its redirect rule reads. Only a real change
// notifies, and each change runs the rule again for the current location.
class AuthStatusHolder : public QObject {
    Q_OBJECT
public:
    explicit AuthStatusHolder(QObject *parent = nullptr) : QObject(parent) {}

    AuthStatus status() const { return _status; }
    void setStatus(AuthStatus status);

Q_SIGNALS:
    void changed(AuthStatus status);

private:
    AuthStatus _status = AuthStatus::unknown;
};

// The redirect rule: where to go instead of `path` (without its query) for `status`, or nothing
// to stay. Public are the four screens of a signed-out user.
std::optional<QString> authRedirect(const QString &path, AuthStatus status);
bool isPublicPath(const QString &path);

// The seven routes of the program, each with its name, path and the page factory of its screen.
QList<AppRouter::Route> appRoutes();

// A router over `routes` that starts at "/login" and redirects by the status of its status
// holder, a child of the router: statusHolderOf(router).
std::shared_ptr<AppRouter> createAuthRouter(QList<AppRouter::Route> routes);
AuthStatusHolder *statusHolderOf(const AppRouter &router);

// Gives routerProvider of `container` the program's routes; the router then follows the auth
// controller's status from the moment it is built. Call before the first read.
void provideAppRouter(ProviderContainer &container);
