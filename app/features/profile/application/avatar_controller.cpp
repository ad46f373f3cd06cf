/*
 * Holds the avatar picture as asynchronous state and keeps it in the token storage as text.
 * Loading reads and decodes the stored text, at start and after each auth change; picking goes the
 * other way, from the image picker through _downscale() and the encoder into the store, and then
 * into the state. Both paths share _generation, which keeps a slow load from overwriting something
 * newer.
 */
#include "features/profile/application/avatar_controller.h"

#include "core/platform/plugins.h"
#include "core/state/task_runner.h"
#include "core/storage/token_storage.h"
#include "features/auth/application/auth_controller.h"
#include "features/profile/application/stored_avatar.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

// start() is a separate step because _load() calls shared_from_this(), which works only once a
// shared_ptr owns the object; in the constructor it would throw.
const Provider<AvatarController> avatarControllerProvider{"avatarControllerProvider", [](ProviderContainer &c) {
    auto controller = std::make_shared<AvatarController>(c.readShared(tokenStorageProvider),
                                                         c.readShared(authControllerProvider));
    controller->start();
    return controller;
}};

namespace {
// The picker is asked for a small picture; a desktop picker returns the file unchanged, so the
// request is applied here too: the secure store is no place for a multi-megabyte photo.
constexpr double maxPictureWidth = 400;
constexpr double maxPictureHeight = 400;
// Used twice: as a request to the picker and as the quality of the JPEG written here.
constexpr int pictureQuality = 70;
} // namespace

AvatarController::AvatarController(std::shared_ptr<TokenStorage> storage, std::shared_ptr<AuthController> authController)
    : StateHolder(State::loading()), _storage(std::move(storage)), _authController(std::move(authController))
{
}

void AvatarController::start()
{
    connect(_authController.get(), &AuthController::changed, this, [this] {
        setState(state().refreshing());
        launchTask(_load(), "Loading the avatar");
    });
    launchTask(_load(), "Loading the avatar");
}

// Flattens two levels of absence: no value in the state at all, and a loaded value that says there
// is no picture. Callers cannot tell the two apart here.
std::optional<QByteArray> AvatarController::picture() const
{
    const auto *value = state().valueOrNull();
    return value ? *value : std::nullopt;
}

// Each load takes the next number and publishes only if that is still the newest. If load 1 is
// waiting when load 2 starts, _generation is 2, and load 1 is dropped even when it ends last. self
// keeps the object alive across the wait.
QCoro::Task<> AvatarController::_load()
{
    const auto self = shared_from_this();
    const quint64 generation = ++_generation;
    const std::optional<QString> stored = co_await _storage->readAvatar();
    if (generation == _generation)
        setState(State::data(stored_avatar::decode(stored)));
}

QCoro::Task<> AvatarController::pick(ImageSource source)
{
    const auto self = shared_from_this();
    const std::shared_ptr<ImagePicker> picker = plugins::imagePicker();
    const std::optional<QString> path =
        co_await picker->pickImage(source, maxPictureWidth, maxPictureHeight, pictureQuality);
    if (!path)
        co_return;

    // The steps run in an order that makes failure harmless to the state: shrinking and saving may
    // throw, and both come before _generation and the state are touched.
    const QByteArray bytes = _downscale(*path);
    co_await _storage->saveAvatar(stored_avatar::encode(bytes));
    // What a load still running read is older than this picture.
    ++_generation;
    setState(State::data(bytes));
}

QByteArray AvatarController::_downscale(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the chosen picture: " + file.errorString().toStdString());
    // The reader gets the open file, not its name, so no file suffix has a say in the format.
    QImageReader reader(&file);
    reader.setAutoTransform(true);  // a photo's orientation tag turns it upright
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("The chosen file is not a picture: " + reader.errorString().toStdString());

    // One side over the limit is enough to scale, and the ratio is kept: 4000 x 3000 becomes 400 x
    // 300, 1000 x 500 becomes 400 x 200, while 300 x 200 stays as it is.
    if (image.width() > maxPictureWidth || image.height() > maxPictureHeight)
        image = image.scaled(int(maxPictureWidth), int(maxPictureHeight), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // JPEG has no transparency: what was see-through lands on white.
    QImage flat(image.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill has to come before the drawing.
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved; a painter should not be
        // active on an image that is being read.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!flat.save(&buffer, "JPEG", pictureQuality))
        throw std::runtime_error("Cannot encode the chosen picture");
    return jpeg;
}

