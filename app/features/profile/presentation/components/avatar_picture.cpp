/*
 * Chooses what an avatar shows, keeps the decoded pictures and paints them. The choice is made in
 * resolve(), which runs at construction, on a new user, on a change of the avatar controller and
 * when a remote load lands, and which ends by emitting changed(). paint() draws the last choice
 * from a scaled copy that resolve() drops when the picture changes.
 */
#include "features/profile/presentation/components/avatar_picture.h"

#include "core/state/task_runner.h"
#include "core/ui/picture_decode.h"
#include "features/profile/application/avatar_controller.h"
#include "features/profile/application/remote_pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

AvatarPicture::AvatarPicture(ProviderContainer &container, QObject *parent, double largestDiameter)
    : QObject(parent),
      _avatar(container.readShared(avatarControllerProvider)),
      _remote(container.readShared(remotePicturesProvider)),
      _largestDiameter(largestDiameter)
{
    connect(_avatar.get(), &AvatarController::changed, this, &AvatarPicture::resolve);
    resolve();
}

AvatarPicture::~AvatarPicture() = default;

QSize AvatarPicture::decodeSize() const
{
    // A picture kept at its stored size (up to 400 x 400) would hold ten times the pixels shown.
    const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Rounded up so that no pixel is missing: a circle of 45 at ratio 1.5 needs 67.5, so 68.
    const int side = qCeil(_largestDiameter * ratio);
    return QSize(side, side);
}

void AvatarPicture::setUser(const std::optional<User> &user)
{
    _user = user;
    resolve();
}

void AvatarPicture::resolve()
{
    QImage shown;
    bool showInitials = false;
    if (const auto bytes = _avatar->picture()) {
        // A change signal may come with the same bytes; comparing them saves a decode and keeps
        // the image's cacheKey().
        if (*bytes != _localBytes) {
            _localBytes = *bytes;
            _local = pictures::decode(*bytes, decodeSize());
        }
        shown = _local;
    } else if (_user && _user->avatarUrl && !_user->avatarUrl->isEmpty()) {
        // Must come before _remotePicture is read: for a new address it clears the old picture,
        // which would otherwise show for the wrong user.
        fetchRemote(*_user->avatarUrl);
        shown = _remotePicture;  // the bare circle until (unless) it arrives
    } else {
        showInitials = true;
    }
    _initials = _user ? _user->initials() : QStringLiteral("?");
    // Copies of a QImage share its cacheKey(), so an unchanged picture keeps its scaled copy.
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
    // Set before the launch: should the load finish at once, its resolve() comes back here and the
    // check above stops a second fetch. It also means that an address that gave nothing is not
    // tried again until another one has been fetched.
    _remoteUrl = url;
    _remoteBytes.reset();
    _remotePicture = QImage();
    launchTask(loadRemote(url, ++_remoteRequest), "Loading the avatar picture");
}

QCoro::Task<> AvatarPicture::loadRemote(QString url, int request)
{
    const WidgetGuard self(this);
    const auto remote = _remote;
    const std::optional<QByteArray> bytes = co_await remote->load(url);
    // If address A started request 1 and B request 2, an answer for A arriving late finds 1 != 2
    // and is dropped.
    if (!self || request != _remoteRequest)
        co_return;
    _remoteBytes = bytes;
    _remotePicture = bytes ? pictures::decode(*bytes, decodeSize()) : QImage();
    resolve();
}

void AvatarPicture::paint(QPainter &painter, const QRectF &circle, const QColor &background, const QFont &font,
                          const QColor &textColor) const
{
    // The shorter side sets the diameter: 60 x 40 gives a circle of 40, starting 10 in from the
    // left.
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
            // Painted larger than decoded (a screen of a higher ratio than any at the decode):
            // from the bytes again, rather than blow the small copy up.
            const std::optional<QByteArray> &bytes = _shown.cacheKey() == _local.cacheKey() ? _localBytes : _remoteBytes;
            QImage source = _shown;
            if (bytes && _shown.width() < pixels.width() && _shown.height() < pixels.height()) {
                const QImage sharper = pictures::decode(*bytes, pixels);
                if (!sharper.isNull())
                    source = sharper;
            }
            // The shorter side meets the circle and the longer one overhangs: 400 x 200 for 80
            // pixels becomes 160 x 80.
            _scaled = source.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            _scaledFor = pixels;
        }
        // Back to logical pixels: at ratio 2 those 160 x 80 are drawn as 80 x 40, one stored pixel
        // to one device pixel.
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
