#pragma once

#include "core/state/provider.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ImageLoader;

// The pictures at users' avatarUrl addresses, for the avatar of the home screen and the profile
// header: fetched by the credential-free image loader and kept for the run. Screens reach the
// network only through this.
class RemotePictures {
public:
    explicit RemotePictures(std::shared_ptr<ImageLoader> loader);

    // The bytes at `url`, or nothing when they cannot be had. Never throws.
    QCoro::Task<std::optional<QByteArray>> load(QString url);

private:
    std::shared_ptr<ImageLoader> _loader;
};

extern const Provider<RemotePictures> remotePicturesProvider;
