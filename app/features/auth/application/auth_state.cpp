/*
 * Builds the three auth states; the two without a user are shared instances, created on first use
 * and returned by reference.
 */
#include "features/auth/application/auth_state.h"

const AuthState &AuthState::unknown()
{
    static const AuthState state(AuthStatus::unknown, std::nullopt);
    return state;
}

const AuthState &AuthState::unauthenticated()
{
    static const AuthState state(AuthStatus::unauthenticated, std::nullopt);
    return state;
}

AuthState AuthState::authenticated(User user)
{
    return AuthState(AuthStatus::authenticated, std::move(user));
}
