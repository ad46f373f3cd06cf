#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The avatar picture as the secure store keeps it under avatar_image: standard Base64 text.
namespace stored_avatar {
QString encode(const QByteArray &picture);
// The picture's bytes: nothing for no text, empty text or anything but whole standard Base64
// (the store may hold anything).
std::optional<QByteArray> decode(const std::optional<QString> &stored);
} // namespace stored_avatar
