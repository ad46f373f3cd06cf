#pragma once

#include "features/auth/data/models/user.h"

#include <QAbstractButton>
#include <QImage>

#include <optional>

class AvatarPicture;
class ProviderContainer;
class StateLayer;

// The round avatar of the home screen's top bar, the way to the profile: the user's picture, or
// the initials on the primary colour (see AvatarPicture for which). A button like the bar's icon
// buttons: hover, press and focus layers, a focus ring, Space or Enter presses it.
class AvatarButton : public QAbstractButton {
    Q_OBJECT
public:
    AvatarButton(ProviderContainer &container, QWidget *parent = nullptr);

    static constexpr int kRadius = 15;
    static constexpr int kTarget = 40;

    void setUser(const std::optional<User> &user);

    bool showsPicture() const;
    const QImage &picture() const;
    QString initials() const;

    QSize sizeHint() const override { return {kTarget, kTarget}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AvatarPicture *_avatar;
    StateLayer *_state;
};
