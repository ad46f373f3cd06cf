/*
 * Keeps accounts in one map by id and an index from normalised address to id, both under one
 * mutex. The public methods lock first and then work on the maps, directly or through find, so a
 * check and the write that depends on it cannot be split by another thread. create and changeEmail
 * are the two places that write the index, and they must keep it in step with the addresses in the
 * accounts.
 */
#include "account_store.h"

#include "validation.h"

namespace devserver {

std::optional<Account> AccountStore::create(const std::string &email, const std::string &fullName,
                                            PasswordHash password, std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    const std::string key = emailKey(email);
    // A taken address returns before m_nextId moves, so a refused call uses up no id.
    if (m_idByEmail.contains(key))
        return std::nullopt;
    Account account;
    account.id = m_nextId++;
    account.fullName = fullName;
    account.email = trimmed(email);
    account.password = std::move(password);
    account.createdAt = now;
    m_idByEmail[key] = account.id;
    m_accounts[account.id] = account;
    return account;
}

std::optional<Account> AccountStore::findByEmail(const std::string &email) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_idByEmail.find(emailKey(email));
    if (it == m_idByEmail.end())
        return std::nullopt;
    // at() throws if the index names an id without an account; no method here removes an account,
    // so the entry stays valid.
    return m_accounts.at(it->second);
}

std::optional<Account> AccountStore::findById(std::int64_t id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_accounts.find(id);
    if (it == m_accounts.end())
        return std::nullopt;
    return it->second;
}

// Takes no lock: the caller must hold m_mutex and drop the pointer before releasing it. Locking
// here would deadlock, as std::mutex is not recursive.
Account *AccountStore::find(std::int64_t id)
{
    const auto it = m_accounts.find(id);
    return it == m_accounts.end() ? nullptr : &it->second;
}

bool AccountStore::setFullName(std::int64_t id, const std::string &fullName)
{
    std::lock_guard lock(m_mutex);
    Account *account = find(id);
    if (!account)
        return false;
    account->fullName = fullName;
    return true;
}

bool AccountStore::setPassword(std::int64_t id, PasswordHash password)
{
    std::lock_guard lock(m_mutex);
    Account *account = find(id);
    if (!account)
        return false;
    account->password = std::move(password);
    return true;
}

bool AccountStore::markEmailVerified(std::int64_t id)
{
    std::lock_guard lock(m_mutex);
    Account *account = find(id);
    if (!account)
        return false;
    account->emailVerified = true;
    return true;
}

AccountStore::EmailChange AccountStore::changeEmail(std::int64_t id, const std::string &newEmail)
{
    std::lock_guard lock(m_mutex);
    Account *account = find(id);
    if (!account)
        return EmailChange::NoAccount;
    const std::string newKey = emailKey(newEmail);
    const std::string oldKey = emailKey(account->email);
    const auto owner = m_idByEmail.find(newKey);
    // An address that already belongs to this account is no conflict, so a change of spelling with
    // the same key goes through.
    if (owner != m_idByEmail.end() && owner->second != id)
        return EmailChange::Taken;
    // Erase first, then insert: when both keys are equal, the reverse order would drop the entry
    // just written and findByEmail would no longer find the account.
    m_idByEmail.erase(oldKey);
    m_idByEmail[newKey] = id;
    account->email = trimmed(newEmail);
    account->emailVerified = true; // confirmed through the link sent to it
    return EmailChange::Changed;
}

bool AccountStore::setPendingTotpKey(std::int64_t id, const std::string &key)
{
    std::lock_guard lock(m_mutex);
    Account *account = find(id);
    if (!account)
        return false;
    account->pendingTotpKey = key;
    return true;
}

bool AccountStore::enableTwoFactor(std::int64_t id, const std::string &expectedKey,
                                   std::vector<std::string> recoveryCodes)
{
    std::lock_guard lock(m_mutex);
    Account *account = find(id);
    // The empty test matters on its own: without it, an empty expectedKey would match an account
    // with no setup pending and switch two-factor on with no key.
    if (!account || account->pendingTotpKey.empty() || account->pendingTotpKey != expectedKey)
        return false;
    account->totpKey = account->pendingTotpKey;
    account->pendingTotpKey.clear();
    account->recoveryCodes = std::move(recoveryCodes);
    account->twoFactorEnabled = true;
    return true;
}

bool AccountStore::disableTwoFactor(std::int64_t id)
{
    std::lock_guard lock(m_mutex);
    Account *account = find(id);
    if (!account)
        return false;
    account->twoFactorEnabled = false;
    account->totpKey.clear();
    account->pendingTotpKey.clear();
    account->recoveryCodes.clear();
    return true;
}

bool AccountStore::consumeRecoveryCode(std::int64_t id, const std::string &code)
{
    std::lock_guard lock(m_mutex);
    Account *account = find(id);
    if (!account)
        return false;
    auto &codes = account->recoveryCodes;
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        if (constantTimeEquals(*it, code)) {
            // Erasing invalidates the iterator, so the loop must end here. Search and removal
            // share one lock, so two simultaneous calls cannot both spend the same entry.
            codes.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace devserver
