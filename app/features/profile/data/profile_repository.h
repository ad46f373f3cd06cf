#pragma once

#include "core/state/provider.h"
#include "features/auth/data/models/user.h"
#include "features/profile/data/models/active_session.h"
#include "features/profile/data/models/two_factor_setup.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class HttpClient;

// The signed-in account's REST calls after sign-in: one request per operation on the shared
// client. Failures of the HTTP client come out as ApiException (the API client of createApiClient
// reports them so); answers of the wrong shape as TypeError. Arguments are sent as given.
class ProfileRepository {
public:
    explicit ProfileRepository(std::shared_ptr<HttpClient> client);

    QCoro::Task<User> updateProfile(QString fullName);
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<> changeEmail(QString newEmail, QString currentPassword);
    QCoro::Task<TwoFactorSetup> setupTwoFactor();
    // The recovery codes.
    QCoro::Task<QStringList> enableTwoFactor(QString code);
    QCoro::Task<> disableTwoFactor(QString code);
    // In server order; list items that are not objects are skipped.
    QCoro::Task<QList<ActiveSession>> sessions();
    QCoro::Task<> revokeSession(QString id);
    QCoro::Task<> revokeOtherSessions();

private:
    // The path of one session: its id as a single percent-encoded segment.
    static QString _sessionPath(const QString &id);

    std::shared_ptr<HttpClient> _client;
};

extern const Provider<ProfileRepository> profileRepositoryProvider;
