#pragma once

// Accounts in memory, keyed by id and by normalised e-mail address. Every method
// locks; callers get copies, so no reference outlives the lock.

#include "crypto.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

struct Account {
    std::int64_t id = 0;
    std::string fullName;
    std::string email;
    PasswordHash password;
    std::int64_t createdAt = 0;
    bool emailVerified = false;
    bool twoFactorEnabled = false;
    std::string totpKey;         // raw key bytes while two-factor is on
    std::string pendingTotpKey;  // between setup and enable
    std::vector<std::string> recoveryCodes; // the unused ones
};

class AccountStore
{
public:
    // nullopt when the address is taken.
    std::optional<Account> create(const std::string &email, const std::string &fullName,
                                  PasswordHash password, std::int64_t now);

    std::optional<Account> findByEmail(const std::string &email) const;
    std::optional<Account> findById(std::int64_t id) const;

    bool setFullName(std::int64_t id, const std::string &fullName);
    bool setPassword(std::int64_t id, PasswordHash password);
    bool markEmailVerified(std::int64_t id);

    enum class EmailChange { Changed, Taken, NoAccount };
    EmailChange changeEmail(std::int64_t id, const std::string &newEmail);

    bool setPendingTotpKey(std::int64_t id, const std::string &key);
    // Switches two-factor on with the pending key, which must still be `expectedKey`
    // (a second setup in between makes the code the caller checked worthless).
    bool enableTwoFactor(std::int64_t id, const std::string &expectedKey, std::vector<std::string> recoveryCodes);
    bool disableTwoFactor(std::int64_t id);
    // Removes the code from the unused ones; false when it was not among them.
    bool consumeRecoveryCode(std::int64_t id, const std::string &code);

private:
    Account *find(std::int64_t id);

    mutable std::mutex m_mutex;
    std::int64_t m_nextId = 1;
    std::map<std::int64_t, Account> m_accounts;
    std::map<std::string, std::int64_t> m_idByEmail;
};

} // namespace devserver
