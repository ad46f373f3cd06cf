#pragma once

#include "core/state/provider.h"
#include "core/state/state_holder.h"
#include "features/auth/application/auth_state.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// The application-wide auth state: unknown until the stored session has been checked (started by
// the provider), then authenticated or unauthenticated. The router follows its status; screens
// show its user. It looks the AuthRepository up in the registry at each use.
class AuthController : public StateHolder<AuthState, AuthController> {
    Q_OBJECT
public:
    explicit AuthController(ProviderContainer &container);

    // Starts the stored-session check; the provider calls it once, right after creation.
    void start();

    // Failures (ApiException, or another error for a malformed answer) reach the caller and leave
    // the state as it was.
    QCoro::Task<> login(QString email, QString password);
    // Creates the account; the state does not change.
    QCoro::Task<> registerAccount(QString email, QString fullName, QString password);
    // Asks for a password-reset e-mail to `email`; the state does not change.
    QCoro::Task<> forgotPassword(QString email);
    // Clears the stored session, then signs out.
    QCoro::Task<> logout();
    // Replaces the signed-in user and caches it (the write is not awaited); nothing while signed out.
    void applyUser(User user);

    QCoro::Task<> _loadSession();

Q_SIGNALS:
    // After a sign-in whose session could not be stored: it lasts only until the program closes.
    void signInNotSaved();

private:
    // Weak: a state holder that keeps this one alive (a running profile refresh) may outlast
    // the registry when the program ends.
    QPointer<ProviderContainer> _container;
};

extern const Provider<AuthController> authControllerProvider;

// Drops `entry` from the registry as soon as the auth state changes to anything but
// authenticated, so data of a signed-out account is never shown again; the next read builds the
// entry anew. An older instance kept alive by a running coroutine never drops its successor.
template<typename T>
void discardWhenSignedOut(ProviderContainer &container, const Provider<T> &provider, const std::shared_ptr<T> &entry)
{
    AuthController &auth = container.read(authControllerProvider);
    QPointer<ProviderContainer> registry(&container);
    std::weak_ptr<T> watched = entry;
    QObject::connect(&auth, &AuthController::changed, entry.get(), [registry, &provider, watched, &auth] {
        if (!registry || auth.state().status() == AuthStatus::authenticated || !registry->exists(provider))
            return;
        if (registry->readShared(provider) == watched.lock())
            registry->invalidate(provider);
    });
}
