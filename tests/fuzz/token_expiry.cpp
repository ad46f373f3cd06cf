// The stored token's expiry check at start. Even first byte: the token is the text as stored;
// odd: the rest becomes the claims part of a three-part token, so the JSON reading is reached.
#include "fuzz_support.h"

#include "features/auth/data/jwt.h"

#include <chrono>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QString token;
    if (data[0] % 2 == 0) {
        token = fuzz::storedText(data, size);
    } else {
        const QByteArray claims = fuzz::bytes(data + 1, size - 1)
                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(claims) + QStringLiteral(".c2ln");
    }
    using namespace std::chrono;
    for (const auto now : {system_clock::time_point{}, system_clock::time_point{seconds(1700000000)},
                           system_clock::time_point{milliseconds(1700000000500)}})
        (void)jwt::isExpired(token, now);
    (void)jwt::isExpired(token, std::chrono::system_clock::now());
    return 0;
}
