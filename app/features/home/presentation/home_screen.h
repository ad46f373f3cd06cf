#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AuthController;
class AvatarController;
class IconButton;
class Label;
class ProviderContainer;
class QNetworkAccessManager;
class QNetworkReply;
class TopBar;

// The round avatar of the top bar: a picture, or the initials on the primary colour.
class AvatarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AvatarButton(QWidget *parent = nullptr);

    static constexpr int kRadius = 15;
    static constexpr int kTarget = 40;

    // A picture replaces the initials; a null image leaves the bare circle.
    void setPicture(const QImage &image);
    void setInitials(const QString &initials);
    QString initials() const { return _showInitials ? _initials : QString(); }
    bool showsPicture() const { return !_picture.isNull(); }
    const QImage &picture() const { return _picture; }

    QSize sizeHint() const override { return {kTarget, kTarget}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QImage _picture;
    QString _initials;
    bool _showInitials = true;
    bool _hovered = false;
    bool _keyboardFocus = false;
};

// The first screen after sign-in: greets the user, leads to the profile and offers sign-out.
// It redraws from the auth state and the avatar state whenever either changes.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(ProviderContainer &container, QWidget *parent = nullptr);

    TopBar *topBar() const { return _topBar; }
    AvatarButton *avatarButton() const { return _avatar; }
    IconButton *logoutButton() const { return _logout; }
    Label *greeting() const { return _greeting; }
    Label *placeholder() const { return _placeholder; }

private:
    void applyTexts();
    void showAvatar();
    void fetchRemoteAvatar(const QString &url);

    ProviderContainer &_container;
    std::shared_ptr<AuthController> _auth;
    std::shared_ptr<AvatarController> _avatarState;
    TopBar *_topBar = nullptr;
    AvatarButton *_avatar = nullptr;
    IconButton *_logout = nullptr;
    Label *_greeting = nullptr;
    Label *_placeholder = nullptr;
    // The picture at the user's avatarUrl: fetched once per address, without any credentials.
    QNetworkAccessManager *_network = nullptr;
    QPointer<QNetworkReply> _reply;
    QString _remoteUrl;
    QImage _remotePicture;
};
