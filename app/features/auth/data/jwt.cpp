/*
 * Reads the expiry out of the token's middle segment: base64url to bytes, UTF-8 to text, JSON to
 * an object, then its integer `exp` against `now`. A step that cannot be done ends in false.
 */
#include "features/auth/data/jwt.h"

#include "core/utils/json.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>

#include <limits>

bool jwt::isExpired(const QString &token, std::chrono::system_clock::time_point now)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;

    QByteArray encoded = parts[1].toLatin1();
    // Four characters carry three bytes, so a remainder of one ends no valid encoding: 5
    // characters fail here, 6 get two '=' and 7 get one.
    if (encoded.size() % 4 == 1)
        return false;
    while (encoded.size() % 4 != 0)
        encoded.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return false;
    const std::optional<Json> claims = json::parse(text.toUtf8());
    if (!claims || !claims->is_object())
        return false;
    const auto exp = claims->find("exp");
    if (exp == claims->end() || !exp->is_number_integer())
        return false;
    // Checked before the signed read below, where so large a value would turn negative and look
    // long past.
    if (exp->is_number_unsigned() && exp->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return false;  // beyond any clock

    // Expired from the first instant after the `exp` second has begun.
    const qint64 expSeconds = exp->get<std::int64_t>();
    const auto sinceEpoch = now.time_since_epoch();
    // With `exp` 100, a clock at 100.000 s is still valid and one at 100.001 s is expired.
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    return wholeSeconds.count() > expSeconds
        || (wholeSeconds.count() == expSeconds && sinceEpoch > wholeSeconds);
}
