#pragma once

#include "core/state/provider.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace routes {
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

// A stack of locations and a redirect rule handed in by its owner. It knows no screen and no
// rule of its own: the owner gives it the routes (name, path, page factory) and the rule, and
// calls refresh() when the rule's inputs change. It builds no widgets; the root shows the stack
// with the routes' page factories and rebuilds on stackChanged().
class AppRouter : public QObject {
    Q_OBJECT
public:
    // Creates the page of a route; the root owns (and later deletes) it.
    using PageFactory = std::function<QWidget *(const RouteMatch &match, ProviderContainer &container)>;
    struct Route {
        QString name;  // what screens navigate by
        QString path;
        PageFactory build;
    };
    // Where to go instead of `path` (without its query), or nothing to stay.
    using Redirect = std::function<std::optional<QString>(const QString &path)>;
    using QueryParameters = QList<QPair<QString, QString>>;

    AppRouter(QList<Route> routes, Redirect redirect, const QString &initialLocation);

    // Replaces the page stack with the target's page.
    void go(const QString &location);
    // Stacks the target's page on the current one; pop() returns to the page below.
    void push(const QString &location);
    bool canPop() const { return _stack.size() > 1; }
    void pop();

    // go() and push() by route name; the query's names and values are encoded as URI components.
    // An unknown name is a programming error: it is logged and nothing moves.
    void goNamed(const QString &name, const QueryParameters &query = {});
    void pushNamed(const QString &name, const QueryParameters &query = {});
    // The location of a named route with the query, or nothing for an unknown name.
    std::optional<QString> locationOf(const QString &name, const QueryParameters &query = {}) const;

    // Runs the redirect rule again for the current location (its inputs have changed).
    void refresh();

    const QList<RouteMatch> &stack() const { return _stack; }
    const RouteMatch &current() const { return _stack.constLast(); }
    QString location() const { return current().location; }

    // The route of a path, or nullptr when none matches (the "page not found" view).
    const Route *routeFor(const QString &path) const;

Q_SIGNALS:
    void stackChanged();

private:
    // The location after following redirects (bounded, so a faulty rule cannot loop).
    QString resolve(const QString &location) const;
    void setStack(QList<RouteMatch> stack);

    QList<Route> _routes;
    Redirect _redirect;
    QList<RouteMatch> _stack;
};

// The one router of the program. Its routes and redirect rule belong to the application root,
// which gives this entry its value when it sets a registry up (provideAppRouter); reading it
// from a registry without one fails with a not-implemented error.
extern const Provider<AppRouter> routerProvider;
