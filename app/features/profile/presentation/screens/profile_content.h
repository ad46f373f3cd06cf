#pragma once

#include "core/theme/theme_mode.h"
#include "features/auth/data/models/user.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

template <typename T>
class Dropdown;
class LocaleController;
class ProfileActionTile;
class ProfileHeader;
class ProfileSection;
class ProviderContainer;
class SessionsSection;
class Switch;
class ThemeModeController;

// The loaded profile: the header and the sections in one centred column (at most 720 wide,
// padded 16 at the sides, 20 at top and bottom, 16 between blocks): account, security, the
// signed-in devices, appearance, sign-out. It keeps the user it was given and follows the two
// preferences and the catalogue; every action is a row's, and a confirmation goes to `onMessage`.
//
// The rows and controls carry object names (nameTile, emailTile, passwordTile, twoFactorSwitch,
// themeDropdown, languageDropdown, signOutTile, ...), which tests and assistive tools find them by.
class ProfileContent : public QWidget {
    Q_OBJECT
public:
    ProfileContent(ProviderContainer &container, std::function<void(QString)> onMessage, QWidget *parent = nullptr);
    ~ProfileContent() override;

    void setUser(const User &user);

    ProfileHeader *header() const { return _header; }
    SessionsSection *sessions() const { return _sessions; }
    // The controls in reading order, top to bottom: the order Tab visits them in.
    QList<QWidget *> tabOrder() const;

private:
    ProfileSection *_accountSection();
    ProfileSection *_securitySection();
    ProfileSection *_appearanceSection();
    ProfileSection *_dangerSection();
    void applyTexts();
    void applyPreferences();
    // Runs a row's sheet or dialog; on true, and only if the screen is still shown, the message
    // of `key` in the catalogue in force when the row was pressed.
    void runRowAction(std::function<QCoro::Task<std::optional<bool>>(QWidget *)> open, const char *key);
    QCoro::Task<> _rowAction(std::function<QCoro::Task<std::optional<bool>>(QWidget *)> open, QString message);

    ProviderContainer &_container;
    std::function<void(QString)> _onMessage;
    std::shared_ptr<ThemeModeController> _themeMode;
    std::shared_ptr<LocaleController> _locale;
    std::optional<User> _user;

    QWidget *_column = nullptr;
    ProfileHeader *_header = nullptr;
    ProfileSection *_account = nullptr;
    ProfileActionTile *_nameTile = nullptr;
    ProfileActionTile *_emailTile = nullptr;
    ProfileSection *_security = nullptr;
    ProfileActionTile *_passwordTile = nullptr;
    ProfileActionTile *_twoFactorTile = nullptr;
    Switch *_twoFactorSwitch = nullptr;
    SessionsSection *_sessions = nullptr;
    ProfileSection *_appearance = nullptr;
    ProfileActionTile *_themeTile = nullptr;
    Dropdown<ThemeMode> *_themeDropdown = nullptr;
    ProfileActionTile *_languageTile = nullptr;
    Dropdown<QString> *_languageDropdown = nullptr;
    ProfileSection *_danger = nullptr;
    ProfileActionTile *_signOutTile = nullptr;
};
