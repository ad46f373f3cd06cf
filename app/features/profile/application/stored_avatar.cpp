#include "features/profile/application/stored_avatar.h"

QString stored_avatar::encode(const QByteArray &picture)
{
    return QString::fromLatin1(picture.toBase64());
}

std::optional<QByteArray> stored_avatar::decode(const std::optional<QString> &stored)
{
    // Standard Base64 comes in whole groups of four with "=" fill. Qt's decoder also takes a group
    // cut short ("i", "QQ") or fill alone ("===="), giving part of a picture or none at all.
    if (!stored || stored->isEmpty() || stored->size() % 4 != 0)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        stored->toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return *decoded;
}
