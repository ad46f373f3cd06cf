#include "features/profile/application/sessions_controller.h"

#include "core/state/task_runner.h"
#include "features/auth/application/auth_controller.h"
#include "features/profile/data/profile_repository.h"

const Provider<SessionsController> sessionsControllerProvider{"sessionsControllerProvider", [](ProviderContainer &c) {
    auto controller = std::make_shared<SessionsController>(c.readShared(profileRepositoryProvider));
    discardWhenSignedOut(c, sessionsControllerProvider, controller);
    controller->start();
    return controller;
}};

SessionsController::SessionsController(std::shared_ptr<ProfileRepository> repo) : _repo(std::move(repo)) {}

void SessionsController::start()
{
    launchTask(_load(), "Loading the sessions");
}

QCoro::Task<> SessionsController::_load()
{
    auto self = shared_from_this();
    std::optional<QList<ActiveSession>> sessions;
    std::exception_ptr failure;
    try {
        sessions = co_await _repo->sessions();
    } catch (...) {
        failure = std::current_exception();
    }
    setState(sessions ? State::data(std::move(*sessions)) : State::error(failure));
}

QCoro::Task<> SessionsController::refresh()
{
    auto self = shared_from_this();
    setState(_state.refreshing());
    std::optional<QList<ActiveSession>> sessions;
    std::exception_ptr failure;
    try {
        sessions = co_await _repo->sessions();
    } catch (...) {
        failure = std::current_exception();
    }
    setState(sessions ? State::data(std::move(*sessions)) : _state.withError(failure));
}

QCoro::Task<> SessionsController::revoke(QString id)
{
    auto self = shared_from_this();
    co_await _repo->revokeSession(id);
    co_await refresh();
}

QCoro::Task<> SessionsController::revokeOthers()
{
    auto self = shared_from_this();
    co_await _repo->revokeOtherSessions();
    co_await refresh();
}

void SessionsController::setState(State state)
{
    _state = std::move(state);
    Q_EMIT changed();
}
