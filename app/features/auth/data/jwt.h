#pragma once

#include <QString>

#include <chrono>

// Reading a JSON Web Token as far as the client needs: its expiry. The token is outside text
// (whatever the sign-in answer gave), read on its own at every start.
namespace jwt {
// Whether the token's `exp` claim has passed at `now`: expired from the first instant after the
// `exp` second has begun. A token that cannot be read counts as valid.
bool isExpired(const QString &token, std::chrono::system_clock::time_point now);
} // namespace jwt
