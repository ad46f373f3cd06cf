#pragma once

#include "core/platform/platform_info.h"
#include "core/state/provider.h"
#include "core/state/state_holder.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AuthController;
class TokenStorage;

// The avatar picture: chosen from a file, kept only on this machine (Base64 under avatar_image),
// never sent to the server. Loaded at start and again at every change of the auth state, so a
// sign-out (which clears the store) leaves no picture behind. Loads may overlap: the newest
// decides, an older one that ends later is dropped; a picked picture outdates them all.
class AvatarController : public StateHolder<AsyncValue<std::optional<QByteArray>>, AvatarController> {
    Q_OBJECT
public:
    using State = AsyncValue<std::optional<QByteArray>>;

    AvatarController(std::shared_ptr<TokenStorage> storage, std::shared_ptr<AuthController> authController);

    // Loads the picture and follows the auth state; the provider calls it once, right after creation.
    void start();

    // The picture's bytes, or nothing.
    std::optional<QByteArray> picture() const;

    // Asks the image picker for a file and keeps it as a JPEG (quality 70) that fits 400 x 400,
    // upright, never enlarged, transparency on white. A cancelled dialog changes nothing; failures
    // of the picker, of reading the file and a file that is no picture reach the caller, and then
    // nothing is stored.
    QCoro::Task<> pick(ImageSource source);

private:
    // The picture in the file at `path`, made small (see pick()). Throws when it is none.
    static QByteArray _downscale(const QString &path);
    QCoro::Task<> _load();

    std::shared_ptr<TokenStorage> _storage;
    std::shared_ptr<AuthController> _authController;
    quint64 _generation = 0;  // of the newest load; a load that finds another number is outdated
};

extern const Provider<AvatarController> avatarControllerProvider;
