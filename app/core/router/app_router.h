#pragma once

#include "core/state/provider.h"
#include "features/auth/application/auth_state.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace routes {
inline constexpr auto splash = "/splash";
inline constexpr auto login = "/login";
inline constexpr auto registration = "/register";
inline constexpr auto forgotPassword = "/forgot-password";
inline constexpr auto verifyEmail = "/verify-email";
inline constexpr auto home = "/";
inline constexpr auto profile = "/profile";

// A text as a URI component: ASCII letters, digits and - _ . ! ~ * ' ( ) stay, everything else
// becomes the %XX escapes of its UTF-8 bytes (so "+" is sent as %2B and "@" as %40).
QString encodeComponent(const QString &text);
} // namespace routes

// One entry of the page stack: the location as requested, its path and its decoded query.
struct RouteMatch {
    QString location;
    QString path;
    // Decoded names and values in the order given; a repeated name: the last one counts.
    QList<QPair<QString, QString>> queryParameters;

    std::optional<QString> queryParameter(const QString &name) const;

    // Splits a location into path and query. Percent escapes are decoded as UTF-8; "+" stays a
    // plus sign. Never fails: a malformed escape is kept as written.
    static RouteMatch parse(const QString &location);
};

// The program's navigation: a stack of locations and the redirect rule that keeps the user on
// the screens that fit the auth status. It builds no widgets itself; the root shows the stack
// with the page factories of the route table and rebuilds on stackChanged().
class AppRouter : public QObject {
    Q_OBJECT
public:
    // Creates the page of a route; the root owns (and later deletes) it.
    using PageFactory = std::function<QWidget *(const RouteMatch &match, ProviderContainer &container)>;
    struct Route {
        QString path;
        PageFactory build;
    };

    explicit AppRouter(QList<Route> routes, const QString &initialLocation = QString::fromLatin1(routes::login));

    // Where to go instead of `path` (without its query) for `status`, or nothing to stay.
    static std::optional<QString> redirect(const QString &path, AuthStatus status);
    static bool isPublic(const QString &path);

    // The status holder: only a real change notifies, and a change runs the rule again for the
    // current location.
    AuthStatus status() const { return _status; }
    void setStatus(AuthStatus status);

    // Replaces the page stack with the target's page.
    void go(const QString &location);
    // Stacks the target's page on the current one; pop() returns to the page below.
    void push(const QString &location);
    bool canPop() const { return _stack.size() > 1; }
    void pop();

    const QList<RouteMatch> &stack() const { return _stack; }
    const RouteMatch &current() const { return _stack.constLast(); }
    QString location() const { return current().location; }

    // The route of a path, or nullptr when none matches (the "page not found" view).
    const Route *routeFor(const QString &path) const;

Q_SIGNALS:
    void stackChanged();
    void statusChanged(AuthStatus status);

private:
    // The location after following redirects (bounded, so a faulty rule cannot loop).
    QString resolve(const QString &location) const;
    void setStack(QList<RouteMatch> stack);

    QList<Route> _routes;
    AuthStatus _status = AuthStatus::unknown;
    QList<RouteMatch> _stack;
};

// The seven routes of the program, each with the page factory of its screen.
QList<AppRouter::Route> appRoutes();

// The one router: it follows the auth controller's status from the moment it is built.
extern const Provider<AppRouter> routerProvider;
