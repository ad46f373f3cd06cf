#pragma once

#include <QByteArray>
#include <QString>

#include <QtGlobal>

// Time-based one-time codes (RFC 6238: HMAC-SHA1, 30-second steps, six digits), as an
// authenticator app computes them from the secret a two-factor setup hands out.
namespace totp {

// RFC 4648 Base32 without padding; blanks and case are ignored. Nothing for invalid text.
QByteArray base32Decode(const QString &text);
QString code(const QByteArray &key, qint64 unixSeconds);
QString codeNow(const QString &base32Secret);

} // namespace totp
