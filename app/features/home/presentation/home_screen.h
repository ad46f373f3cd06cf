#pragma once

#include <QWidget>

#include <memory>

class AuthController;
class AvatarButton;
class IconButton;
class Label;
class ProviderContainer;
class TopBar;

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

    ProviderContainer &_container;
    std::shared_ptr<AuthController> _auth;
    TopBar *_topBar = nullptr;
    AvatarButton *_avatar = nullptr;
    IconButton *_logout = nullptr;
    Label *_greeting = nullptr;
    Label *_placeholder = nullptr;
};
