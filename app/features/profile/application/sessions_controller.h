#pragma once

#include "core/state/provider.h"
#include "core/state/state_holder.h"
#include "features/profile/data/models/active_session.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class ProfileRepository;

// The account's sessions in server order, and their revocation. Discarded at sign-out; a running
// operation keeps the object alive until it ends.
class SessionsController : public AsyncStateHolder<QList<ActiveSession>, SessionsController> {
    Q_OBJECT
public:
    using State = AsyncValue<QList<ActiveSession>>;

    explicit SessionsController(std::shared_ptr<ProfileRepository> repo);

    // Runs the initial load (a refresh like any other); the provider calls it once, right after
    // creation.
    void start();

    // Never fails: a failure becomes the error state, keeping the list shown so far.
    QCoro::Task<> refresh();
    // Reloads the list once the server has agreed; a refused revocation reaches the caller and
    // reloads nothing.
    QCoro::Task<> revoke(QString id);
    QCoro::Task<> revokeOthers();

private:
    std::shared_ptr<ProfileRepository> _repo;
};

extern const Provider<SessionsController> sessionsControllerProvider;
