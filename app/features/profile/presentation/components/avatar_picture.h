#pragma once

#include "features/auth/data/models/user.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AvatarController;
class ProviderContainer;
class QPainter;
class QRectF;
class RemotePictures;

// What an avatar of the signed-in user shows, and how it is painted. Every avatar of the client
// (the home screen's button, the profile header) draws through one of these.
//
// Precedence: the picture bytes of the avatar state whenever it holds some (also while it
// reloads); otherwise the picture at the user's avatarUrl, fetched without credentials; otherwise
// the user's initials ("?" without a user). Bytes that do not decode, or an address that gives
// nothing, leave the bare circle without initials. Pictures are decoded once, honouring their
// orientation tag, no larger than the largest circle the avatar is painted in (at the screens'
// highest pixel ratio); painting only scales a cached copy.
class AvatarPicture : public QObject {
    Q_OBJECT
public:
    // `largestDiameter`: the largest circle, in logical pixels, this avatar is painted in.
    AvatarPicture(ProviderContainer &container, QObject *parent, double largestDiameter);
    ~AvatarPicture() override;

    // The user whose avatarUrl and initials apply.
    void setUser(const std::optional<User> &user);

    bool showsPicture() const { return !_shown.isNull(); }
    // The picture shown (null when none), as decoded: no larger than needed to cover the largest
    // circle, or the largest painted so far.
    const QImage &picture() const { return _shown; }
    // The initials shown (empty when a picture, or the bare circle, shows).
    QString initials() const { return _showInitials ? _initials : QString(); }

    // Paints the avatar into the circle inscribed in `circle`: `background`, then the picture
    // covering the circle, or the initials centred in `font` and `textColor`.
    void paint(QPainter &painter, const QRectF &circle, const QColor &background, const QFont &font,
               const QColor &textColor) const;

Q_SIGNALS:
    void changed();

private:
    void resolve();
    void fetchRemote(const QString &url);
    // Only the newest fetch (`request`) lands.
    QCoro::Task<> loadRemote(QString url, int request);
    // The box a decoded picture must cover: the largest circle, at the screens' highest ratio.
    QSize decodeSize() const;

    std::shared_ptr<AvatarController> _avatar;
    std::shared_ptr<RemotePictures> _remote;
    double _largestDiameter;
    std::optional<User> _user;

    QImage _shown;
    QString _initials;
    bool _showInitials = true;

    std::optional<QByteArray> _localBytes;   // the local picture, decoded once per bytes
    QImage _local;
    QString _remoteUrl;       // the address fetched last, and what it gave
    std::optional<QByteArray> _remoteBytes;
    QImage _remotePicture;
    int _remoteRequest = 0;   // only the newest fetch may land

    mutable QImage _scaled;   // the shown picture scaled for the last painted size
    mutable QSize _scaledFor;
};
