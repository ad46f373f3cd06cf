#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/profile/data/models/active_session.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class ProfileRepository;

// The account's sessions in server order, and their revocation. Discarded at sign-out; a running
// operation keeps the object alive until it ends.
class SessionsController : public QObject, public std::enable_shared_from_this<SessionsController> {
    Q_OBJECT
public:
    using State = AsyncValue<QList<ActiveSession>>;

    explicit SessionsController(std::shared_ptr<ProfileRepository> repo);

    // Runs the initial load; the provider calls it once, right after creation.
    void start();

    const State &state() const { return _state; }

    // Never fails: a failure becomes the error state, keeping the list shown so far.
    QCoro::Task<> refresh();
    // Reloads the list once the server has agreed; a refused revocation reaches the caller and
    // reloads nothing.
    QCoro::Task<> revoke(QString id);
    QCoro::Task<> revokeOthers();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _load();
    void setState(State state);

    std::shared_ptr<ProfileRepository> _repo;
    State _state = State::loading();
};

extern const Provider<SessionsController> sessionsControllerProvider;
