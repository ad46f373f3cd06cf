#include "features/profile/application/profile_controller.h"

#include "core/state/task_runner.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/profile/data/profile_repository.h"

const Provider<ProfileController> profileControllerProvider{"profileControllerProvider", [](ProviderContainer &c) {
    auto controller = std::make_shared<ProfileController>(
        c.readShared(profileRepositoryProvider), c.readShared(authRepositoryProvider),
        c.readShared(authControllerProvider));
    discardWhenSignedOut(c, profileControllerProvider, controller);
    controller->start();
    return controller;
}};

ProfileController::ProfileController(std::shared_ptr<ProfileRepository> repo, std::shared_ptr<AuthRepository> auth,
                                     std::shared_ptr<AuthController> authController)
    : _repo(std::move(repo)), _auth(std::move(auth)), _authController(std::move(authController))
{
}

void ProfileController::start()
{
    launchTask(_load(), "Loading the profile");
}

QCoro::Task<> ProfileController::_load()
{
    auto self = shared_from_this();
    // Read once: later auth changes do not rebuild the profile.
    const std::optional<User> known = _authController->state().user();
    std::optional<User> user;
    std::exception_ptr failure;
    try {
        user = co_await _auth->me();
    } catch (...) {
        failure = std::current_exception();
    }
    // The user known from sign-in is good enough to open the profile offline.
    if (!user)
        user = known;
    setState(user ? State::data(std::move(*user)) : State::error(failure));
}

QCoro::Task<> ProfileController::refresh()
{
    auto self = shared_from_this();
    setState(_state.refreshing());
    std::optional<User> user;
    std::exception_ptr failure;
    try {
        user = co_await _auth->me();
    } catch (...) {
        failure = std::current_exception();
    }
    if (user) {
        _authController->applyUser(*user);
        setState(State::data(*user));
    } else {
        setState(_state.withError(failure));
    }
}

QCoro::Task<> ProfileController::changeName(QString fullName)
{
    auto self = shared_from_this();
    User user = co_await _repo->updateProfile(fullName);
    _apply(std::move(user));
}

QCoro::Task<> ProfileController::changeEmail(QString newEmail, QString currentPassword)
{
    auto self = shared_from_this();
    co_await _repo->changeEmail(newEmail, currentPassword);
}

QCoro::Task<> ProfileController::changePassword(QString currentPassword, QString newPassword)
{
    auto self = shared_from_this();
    co_await _repo->changePassword(currentPassword, newPassword);
}

QCoro::Task<TwoFactorSetup> ProfileController::beginTwoFactorSetup()
{
    auto self = shared_from_this();
    co_return co_await _repo->setupTwoFactor();
}

QCoro::Task<QStringList> ProfileController::enableTwoFactor(QString code)
{
    auto self = shared_from_this();
    QStringList recoveryCodes = co_await _repo->enableTwoFactor(code);
    // Also the user an error or a refresh still holds.
    if (const User *user = _state.valueOrNull())
        _apply(user->copyWith(true));
    co_return recoveryCodes;
}

QCoro::Task<> ProfileController::disableTwoFactor(QString code)
{
    auto self = shared_from_this();
    co_await _repo->disableTwoFactor(code);
    if (const User *user = _state.valueOrNull())
        _apply(user->copyWith(false));
}

void ProfileController::_apply(User user)
{
    _authController->applyUser(user);
    setState(State::data(std::move(user)));
}

void ProfileController::setState(State state)
{
    _state = std::move(state);
    Q_EMIT changed();
}
