#include "features/profile/application/avatar_controller.h"

#include "core/platform/plugins.h"
#include "core/state/task_runner.h"
#include "core/storage/token_storage.h"
#include "features/auth/application/auth_controller.h"

#include <QFile>
#include <QPointer>

const Provider<AvatarController> avatarControllerProvider{"avatarControllerProvider", [](ProviderContainer &c) {
    return std::make_shared<AvatarController>(c.readShared(tokenStorageProvider), c.readShared(authControllerProvider));
}};

namespace {
// The picker is asked for a small picture; a desktop picker returns the file unchanged.
constexpr double maxPictureWidth = 400;
constexpr double maxPictureHeight = 400;
constexpr int pictureQuality = 70;
} // namespace

AvatarController::AvatarController(std::shared_ptr<TokenStorage> storage, std::shared_ptr<AuthController> authController)
    : _storage(std::move(storage)), _authController(std::move(authController))
{
    connect(_authController.get(), &AuthController::changed, this, [this] {
        setState(_state.refreshing());
        launchTask(_load(), "Loading the avatar");
    });
    launchTask(_load(), "Loading the avatar");
}

std::optional<QByteArray> AvatarController::picture() const
{
    const auto *value = _state.valueOrNull();
    return value ? *value : std::nullopt;
}

QCoro::Task<> AvatarController::_load()
{
    QPointer<AvatarController> self(this);
    auto storage = _storage;
    const std::optional<QString> stored = co_await storage->readAvatar();
    if (self)
        setState(State::data(_decode(stored)));
}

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

QCoro::Task<> AvatarController::pick(ImageSource source)
{
    QPointer<AvatarController> self(this);
    auto storage = _storage;
    const std::shared_ptr<ImagePicker> picker = plugins::imagePicker();
    const std::optional<QString> path =
        co_await picker->pickImage(source, maxPictureWidth, maxPictureHeight, pictureQuality);
    if (!path)
        co_return;

    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the chosen picture: " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("Cannot read the chosen picture: " + file.errorString().toStdString());

    co_await storage->saveAvatar(QString::fromLatin1(bytes.toBase64()));
    if (self)
        setState(State::data(bytes));
}

void AvatarController::setState(State state)
{
    _state = std::move(state);
    Q_EMIT changed();
}
