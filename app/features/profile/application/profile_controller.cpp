/*
 * Loads the signed-in user's profile and carries out the account changes against the repositories.
 * Loading and refreshing go through load() of the base class, while changes wait for the
 * repository and then, where the user record is affected, pass it through _apply() to both the
 * auth state and this one. Each coroutine holds a shared pointer to the controller, so it survives
 * being discarded in the middle of a request.
 */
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
    // Needs the finished shared_ptr: _load() calls shared_from_this(), which would throw inside
    // the constructor.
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
    const auto self = shared_from_this();
    // Read once: later auth changes do not rebuild the profile. The user known from sign-in is
    // good enough to open the profile offline.
    const std::optional<User> known = _authController->state().user();
    // The known user is an optional; it is empty when the auth state holds none, and load() then
    // has nothing to fall back on.
    co_await load(_auth->me(), known);
}

QCoro::Task<> ProfileController::refresh()
{
    const auto self = shared_from_this();
    // A fresh user reaches the auth state too, so every screen that shows it agrees.
    const std::function<void(const User &)> handOn = [this](const User &user) { _authController->applyUser(user); };
    // handOn is a named local, so it lives in the coroutine frame until load() has finished,
    // however it takes the function.
    co_await load(_auth->me(), handOn);
}

QCoro::Task<> ProfileController::changeName(QString fullName)
{
    const auto self = shared_from_this();
    // The record that comes back from the repository is applied, not the name as typed. If the
    // request throws, the line below is not reached and the state stays as it was.
    User user = co_await _repo->updateProfile(fullName);
    _apply(std::move(user));
}

QCoro::Task<> ProfileController::changeEmail(QString newEmail, QString currentPassword)
{
    const auto self = shared_from_this();
    // Nothing is applied afterwards, so neither this state nor the auth state changes here.
    co_await _repo->changeEmail(newEmail, currentPassword);
}

QCoro::Task<> ProfileController::changePassword(QString currentPassword, QString newPassword)
{
    const auto self = shared_from_this();
    co_await _repo->changePassword(currentPassword, newPassword);
}

QCoro::Task<TwoFactorSetup> ProfileController::beginTwoFactorSetup()
{
    const auto self = shared_from_this();
    co_return co_await _repo->setupTwoFactor();
}

QCoro::Task<QStringList> ProfileController::enableTwoFactor(QString code)
{
    const auto self = shared_from_this();
    // Kept until the end because the caller needs the codes even when no user is held and there is
    // nothing to update.
    QStringList recoveryCodes = co_await _repo->enableTwoFactor(code);
    // Also the user an error or a refresh still holds.
    if (const User *user = state().valueOrNull())
        _apply(user->copyWith(true));
    co_return recoveryCodes;
}

QCoro::Task<> ProfileController::disableTwoFactor(QString code)
{
    const auto self = shared_from_this();
    co_await _repo->disableTwoFactor(code);
    // Reached only after the repository call succeeded; a rejected code throws before the flag is
    // changed.
    if (const User *user = state().valueOrNull())
        _apply(user->copyWith(false));
}

// The order matters: the auth state is given the user first, and only then is it moved into this
// state. The other way round, applyUser() would receive a moved-from record.
void ProfileController::_apply(User user)
{
    _authController->applyUser(user);
    setState(State::data(std::move(user)));
}
