#include "features/auth/application/auth_controller.h"

#include "core/state/task_runner.h"
#include "features/auth/data/auth_repository.h"

const Provider<AuthController> authControllerProvider{"authControllerProvider", [](ProviderContainer &c) {
    return std::make_shared<AuthController>(c);
}};

namespace {
// Keeps the repository alive until the write is done.
QCoro::Task<> cacheWith(std::shared_ptr<AuthRepository> repository, User user)
{
    co_await repository->cacheUser(std::move(user));
}
} // namespace

AuthController::AuthController(ProviderContainer &container) : _container(container)
{
    launchTask(_loadSession(), "Checking the stored session");
}

QCoro::Task<> AuthController::_loadSession()
{
    QPointer<AuthController> self(this);
    std::optional<User> user;
    try {
        auto repository = _container.readShared(authRepositoryProvider);
        user = co_await repository->currentUser();
    } catch (...) {
        // A damaged cache or an unexpected answer: start signed out.
        user.reset();
    }
    if (!self)
        co_return;
    setState(user ? AuthState::authenticated(*user) : AuthState::unauthenticated());
}

QCoro::Task<> AuthController::login(QString email, QString password)
{
    QPointer<AuthController> self(this);
    auto repository = _container.readShared(authRepositoryProvider);
    User user = co_await repository->login(email, password);
    if (self)
        setState(AuthState::authenticated(std::move(user)));
}

QCoro::Task<> AuthController::registerAccount(QString email, QString fullName, QString password)
{
    auto repository = _container.readShared(authRepositoryProvider);
    co_await repository->registerAccount(email, fullName, password);
}

QCoro::Task<> AuthController::forgotPassword(QString email)
{
    auto repository = _container.readShared(authRepositoryProvider);
    co_await repository->forgotPassword(email);
}

QCoro::Task<> AuthController::logout()
{
    QPointer<AuthController> self(this);
    auto repository = _container.readShared(authRepositoryProvider);
    co_await repository->logout();
    if (self)
        setState(AuthState::unauthenticated());
}

void AuthController::applyUser(User user)
{
    if (_state.status() != AuthStatus::authenticated)
        return;
    setState(AuthState::authenticated(user));
    launchTask(cacheWith(_container.readShared(authRepositoryProvider), user), "Caching the user");
}

void AuthController::setState(AuthState state)
{
    _state = std::move(state);
    Q_EMIT changed();
}
