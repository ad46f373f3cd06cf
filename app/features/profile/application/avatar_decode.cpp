// The stored picture back from its Base64 text: the store may hold anything.
#include "features/profile/application/avatar_controller.h"

std::optional<QByteArray> AvatarController::_decode(const std::optional<QString> &stored)
{
    if (!stored || stored->isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        stored->toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}
