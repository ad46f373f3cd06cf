/*
 * Passes each picture request on to the shared image loader; a running load holds its own
 * reference, so it does not need this object to survive.
 */
#include "features/profile/application/remote_pictures.h"

#include "core/network/image_loader.h"

const Provider<RemotePictures> remotePicturesProvider{"remotePicturesProvider", [](ProviderContainer &c) {
    return std::make_shared<RemotePictures>(c.readShared(imageLoaderProvider));
}};

RemotePictures::RemotePictures(std::shared_ptr<ImageLoader> loader) : _loader(std::move(loader)) {}

QCoro::Task<std::optional<QByteArray>> RemotePictures::load(QString url)
{
    auto loader = _loader;  // kept alive across the wait
    co_return co_await loader->load(url);
}
