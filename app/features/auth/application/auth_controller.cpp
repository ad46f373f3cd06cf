/*
 * Moves the application between signed out and signed in around calls to the repository. Sign-in
 * and sign-out set the state only after the awaited call returns, so an exception skips the change
 * and reaches the caller; the start-up check turns its errors into signed out instead. Coroutines
 * that touch the controller after a wait hold a shared pointer to it, so it outlives the wait.
 */
#include "features/auth/application/auth_controller.h"

#include "core/state/task_runner.h"
#include "features/auth/data/auth_repository.h"

const Provider<AuthController> authControllerProvider{"authControllerProvider", [](ProviderContainer &c) {
    auto controller = std::make_shared<AuthController>(c);
    controller->start();
    return controller;
}};

AuthController::AuthController(ProviderContainer &container)
    : StateHolder(AuthState::unknown()), _container(&container)
{
}

void AuthController::start()
{
    // Not done in the constructor: _loadSession() calls shared_from_this(), which works only once
    // a shared_ptr owns the controller.
    launchTask(_loadSession(), "Checking the stored session");
}

QCoro::Task<> AuthController::_loadSession()
{
    const auto self = shared_from_this();
    std::optional<User> user;
    try {
        auto repository = _container->readShared(authRepositoryProvider);
        user = co_await repository->currentUser();
    } catch (...) {
        // A damaged cache or an unexpected answer: start signed out.
        user.reset();
    }
    setState(user ? AuthState::authenticated(*user) : AuthState::unauthenticated());
}

QCoro::Task<> AuthController::login(QString email, QString password)
{
    const auto self = shared_from_this();
    auto repository = _container->readShared(authRepositoryProvider);
    User user = co_await repository->login(email, password);
    // Read before the state changes, but announced after it, so listeners of the signal already
    // find the user signed in.
    const bool saved = repository->keepsSessionBetweenRuns();
    setState(AuthState::authenticated(std::move(user)));
    if (!saved)
        Q_EMIT signInNotSaved();
}

QCoro::Task<> AuthController::registerAccount(QString email, QString fullName, QString password)
{
    auto repository = _container->readShared(authRepositoryProvider);
    co_await repository->registerAccount(email, fullName, password);
}

QCoro::Task<> AuthController::forgotPassword(QString email)
{
    auto repository = _container->readShared(authRepositoryProvider);
    co_await repository->forgotPassword(email);
}

QCoro::Task<> AuthController::logout()
{
    const auto self = shared_from_this();
    auto repository = _container->readShared(authRepositoryProvider);
    co_await repository->logout();
    setState(AuthState::unauthenticated());
}

void AuthController::applyUser(User user)
{
    // A profile answer that arrives after sign-out must not sign the user in again.
    if (state().status() != AuthStatus::authenticated)
        return;
    setState(AuthState::authenticated(user));
    if (_container)
        launchTask(_container->read(authRepositoryProvider).cacheUser(user), "Caching the user");
}
