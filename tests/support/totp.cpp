/*
 * Decodes a Base32 secret into key bytes and derives the six-digit one-time code for a 30-second
 * time step with HMAC-SHA1.
 */
#include "support/totp.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>

namespace totp {

QByteArray base32Decode(const QString &text)
{
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar c : text.toUpper()) {
        if (c.isSpace() || c == QLatin1Char('='))
            continue;
        const qsizetype index = alphabet.indexOf(char(c.toLatin1()));
        if (index < 0)
            return {};
        // For "MY", 12 and 24 give 408 in 10 bits; shifting out the spare 2 leaves 102, the byte
        // "f". Leftover bits are dropped at the end.
        buffer = (buffer << 5) | quint32(index);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

QString code(const QByteArray &key, qint64 unixSeconds)
{
    quint64 counter = quint64(unixSeconds / 30);
    QByteArray message(8, '\0');
    for (int i = 7; i >= 0; --i) {
        // The counter goes in big-endian: second 59 is step 1, so only the last byte is 1.
        message[i] = char(counter & 0xFF);
        counter >>= 8;
    }
    const QByteArray mac = QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1);
    // At most 15, so offset + 3 stays within the 20-byte digest.
    const int offset = mac.back() & 0x0F;
    const quint32 binary = (quint32(quint8(mac[offset]) & 0x7F) << 24) | (quint32(quint8(mac[offset + 1])) << 16)
                           | (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    return QStringLiteral("%1").arg(binary % 1000000, 6, 10, QLatin1Char('0'));
}

QString codeNow(const QString &base32Secret)
{
    return code(base32Decode(base32Secret), QDateTime::currentSecsSinceEpoch());
}

} // namespace totp
