#pragma once

#include "core/state/provider.h"
#include "core/state/state_holder.h"
#include "features/auth/data/models/user.h"
#include "features/profile/data/models/two_factor_setup.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

class AuthController;
class AuthRepository;
class ProfileRepository;

// The signed-in account as the profile screen shows it, and the account changes. A changed user
// record is handed to the auth state, so every screen that shows the user agrees. Discarded at
// sign-out; a running operation keeps the object alive until it ends.
class ProfileController : public AsyncStateHolder<User, ProfileController> {
    Q_OBJECT
public:
    using State = AsyncValue<User>;

    ProfileController(std::shared_ptr<ProfileRepository> repo, std::shared_ptr<AuthRepository> auth,
                      std::shared_ptr<AuthController> authController);

    // Runs the initial load; the provider calls it once, right after creation.
    void start();

    // Never fails: a failure becomes the error state, keeping the user shown so far.
    QCoro::Task<> refresh();
    // The operations below pass every failure on and then leave the state as it was.
    QCoro::Task<> changeName(QString fullName);
    // The local record keeps the old address until the change is confirmed.
    QCoro::Task<> changeEmail(QString newEmail, QString currentPassword);
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<TwoFactorSetup> beginTwoFactorSetup();
    // The recovery codes; the held user (if any) gets two-factor on.
    QCoro::Task<QStringList> enableTwoFactor(QString code);
    QCoro::Task<> disableTwoFactor(QString code);

private:
    QCoro::Task<> _load();
    void _apply(User user);

    std::shared_ptr<ProfileRepository> _repo;
    std::shared_ptr<AuthRepository> _auth;
    std::shared_ptr<AuthController> _authController;
};

extern const Provider<ProfileController> profileControllerProvider;
