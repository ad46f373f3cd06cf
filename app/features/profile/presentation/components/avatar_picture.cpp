#include "features/profile/presentation/components/avatar_picture.h"

#include "core/state/task_runner.h"
#include "features/profile/application/avatar_controller.h"
#include "features/profile/application/remote_pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

QCoro::Task<> fetchInto(std::shared_ptr<RemotePictures> remote, QString url,
                        std::function<void(std::optional<QByteArray>)> done)
{
    done(co_await remote->load(url));
}

} // namespace

AvatarPicture::AvatarPicture(ProviderContainer &container, QObject *parent)
    : QObject(parent),
      _avatar(container.readShared(avatarControllerProvider)),
      _remote(container.readShared(remotePicturesProvider))
{
    connect(_avatar.get(), &AvatarController::changed, this, &AvatarPicture::resolve);
    resolve();
}

AvatarPicture::~AvatarPicture() = default;

void AvatarPicture::setUser(const std::optional<User> &user)
{
    _user = user;
    resolve();
}

QImage AvatarPicture::decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

void AvatarPicture::resolve()
{
    QImage shown;
    bool showInitials = false;
    if (const auto bytes = _avatar->picture()) {
        if (*bytes != _localBytes) {
            _localBytes = *bytes;
            _local = decode(*bytes);
        }
        shown = _local;
    } else if (_user && _user->avatarUrl && !_user->avatarUrl->isEmpty()) {
        fetchRemote(*_user->avatarUrl);
        shown = _remotePicture;  // the bare circle until (unless) it arrives
    } else {
        showInitials = true;
    }
    _initials = _user ? _user->initials() : QStringLiteral("?");
    if (shown.cacheKey() != _shown.cacheKey() || shown.isNull() != _shown.isNull()) {
        _scaled = QImage();
        _scaledFor = QSize();
    }
    _shown = shown;
    _showInitials = showInitials;
    Q_EMIT changed();
}

void AvatarPicture::fetchRemote(const QString &url)
{
    if (url == _remoteUrl)
        return;
    _remoteUrl = url;
    _remotePicture = QImage();
    const int request = ++_remoteRequest;
    QPointer<AvatarPicture> self(this);
    launchTask(fetchInto(_remote, url,
                         [self, request](std::optional<QByteArray> bytes) {
                             if (!self || request != self->_remoteRequest)
                                 return;
                             self->_remotePicture = bytes ? decode(*bytes) : QImage();
                             self->resolve();
                         }),
               "Loading the avatar picture");
}

void AvatarPicture::paint(QPainter &painter, const QRectF &circle, const QColor &background, const QFont &font,
                          const QColor &textColor) const
{
    const double d = qMin(circle.width(), circle.height());
    const QRectF round(circle.center().x() - d / 2, circle.center().y() - d / 2, d, d);
    QPainterPath clip;
    clip.addEllipse(round);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillPath(clip, background);
    if (!_shown.isNull()) {
        // Cover the circle: scaled to fill it, cropped to it. The scaled copy is kept for the
        // size, so an animation that repaints every frame does not rescale every frame.
        const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize pixels(qCeil(d * dpr), qCeil(d * dpr));
        if (_scaledFor != pixels) {
            _scaled = _shown.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            _scaledFor = pixels;
        }
        const QSizeF drawn = QSizeF(_scaled.size()) / dpr;
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.drawImage(QRectF(round.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), _scaled);
    } else if (_showInitials) {
        painter.setPen(textColor);
        painter.setFont(font);
        painter.drawText(round, Qt::AlignCenter, _initials);
    }
    painter.restore();
}
