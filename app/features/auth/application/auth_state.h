#pragma once

#include "features/auth/data/models/user.h"

#include <optional>

enum class AuthStatus { unknown, authenticated, unauthenticated };

// Whether a session exists and who is signed in. An immutable value: the user is present exactly
// when the status is authenticated.
class AuthState {
public:
    // Before the stored session has been examined.
    static const AuthState &unknown();
    static const AuthState &unauthenticated();
    static AuthState authenticated(User user);

    AuthStatus status() const { return _status; }
    const std::optional<User> &user() const { return _user; }

    bool operator==(const AuthState &other) const = default;

private:
    AuthState(AuthStatus status, std::optional<User> user) : _status(status), _user(std::move(user)) {}

    AuthStatus _status;
    std::optional<User> _user;
};
