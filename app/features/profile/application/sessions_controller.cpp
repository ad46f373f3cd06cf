/*
 * Turns repository calls into the observable session list. A revocation goes to the server first
 * and then runs the same refresh as the initial load, so the list is replaced by a server answer
 * and not edited locally.
 */
#include "features/profile/application/sessions_controller.h"

#include "core/state/task_runner.h"
#include "features/auth/application/auth_controller.h"
#include "features/profile/data/profile_repository.h"

const Provider<SessionsController> sessionsControllerProvider{"sessionsControllerProvider", [](ProviderContainer &c) {
    auto controller = std::make_shared<SessionsController>(c.readShared(profileRepositoryProvider));
    discardWhenSignedOut(c, sessionsControllerProvider, controller);
    // Not done in the constructor: refresh() needs shared_from_this(), which works once a
    // shared_ptr owns the object.
    controller->start();
    return controller;
}};

SessionsController::SessionsController(std::shared_ptr<ProfileRepository> repo) : _repo(std::move(repo)) {}

void SessionsController::start()
{
    launchTask(refresh(), "Loading the sessions");
}

QCoro::Task<> SessionsController::refresh()
{
    // Sign-out may drop the provider's reference while the request is still running.
    const auto self = shared_from_this();
    co_await load(_repo->sessions());
}

QCoro::Task<> SessionsController::revoke(QString id)
{
    const auto self = shared_from_this();
    co_await _repo->revokeSession(id);
    co_await refresh();
}

QCoro::Task<> SessionsController::revokeOthers()
{
    const auto self = shared_from_this();
    co_await _repo->revokeOtherSessions();
    co_await refresh();
}
