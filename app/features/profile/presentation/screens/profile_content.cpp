/*
 * Builds the profile page's column of sections and keeps it in step with three sources: the user
 * passed to setUser, the theme and locale controllers, and the current language. Taps on the rows
 * open sheets or dialogs through runRowAction, which reports a success through the onMessage
 * callback. The controls do not hold the truth themselves: a choice goes to a controller, and the
 * rows are refreshed from its state by applyPreferences, or from the user by setUser. applyTexts
 * reruns both, since the subtitles are translated too.
 */
#include "features/profile/presentation/screens/profile_content.h"

#include "core/localization/locale_controller.h"
#include "core/localization/localization_scope.h"
#include "core/state/task_runner.h"
#include "core/theme/theme_mode_controller.h"
#include "core/ui/dropdown.h"
#include "core/ui/icon_button.h"
#include "core/ui/switch.h"
#include "core/ui/text_button.h"
#include "features/auth/application/auth_controller.h"
#include "features/profile/presentation/components/profile_section.h"
#include "features/profile/presentation/components/profile_sheets.h"
#include "features/profile/presentation/components/session_list.h"
#include "features/profile/presentation/components/sessions_section.h"
#include "features/profile/presentation/components/theme_mode_label.h"
#include "features/profile/presentation/components/two_factor_disable_dialog.h"
#include "features/profile/presentation/components/two_factor_setup_dialog.h"
#include "features/profile/presentation/screens/animated_avatar.h"
#include "features/profile/presentation/screens/profile_header.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using l10n::t;

ProfileContent::ProfileContent(ProviderContainer &container, std::function<void(QString)> onMessage, QWidget *parent)
    : QWidget(parent),
      _container(container),
      _onMessage(std::move(onMessage)),
      _themeMode(container.readShared(themeModeControllerProvider)),
      _locale(container.readShared(localeControllerProvider))
{
    setObjectName(QStringLiteral("profileContent"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _column = new QWidget(this);
    _column->setObjectName(QStringLiteral("profileColumn"));
    _column->setMaximumWidth(720);
    auto *blocks = new QVBoxLayout(_column);
    blocks->setContentsMargins(16, 20, 16, 20);
    blocks->setSpacing(0);
    row->addStretch(1);
    // The huge stretch factor gives the column nearly all the width until it reaches its maximum
    // of 720; what is left is then shared by the two sides. In a page 1000 wide, that is 140 on
    // each side.
    row->addWidget(_column, 10000);
    row->addStretch(1);

    _header = new ProfileHeader(container, _column);
    blocks->addWidget(_header);  // its own 16 below are the room the entrance slides through
    _account = _accountSection();
    _security = _securitySection();
    _sessions = new SessionsSection(container, _column);
    _appearance = _appearanceSection();
    _danger = _dangerSection();
    // The casts give the list one element type, as the sections are of different classes. The
    // danger section is added after the loop because no gap of 16 follows it.
    for (QWidget *block : {static_cast<QWidget *>(_account), static_cast<QWidget *>(_security),
                           static_cast<QWidget *>(_sessions), static_cast<QWidget *>(_appearance)}) {
        blocks->addWidget(block);
        blocks->addSpacing(16);
    }
    blocks->addWidget(_danger);
    blocks->addStretch(1);

    connect(_themeMode.get(), &ThemeModeController::changed, this, [this] { applyPreferences(); });
    connect(_locale.get(), &LocaleController::changed, this, [this] { applyPreferences(); });
    // Comes last because applyTexts uses the sections, tiles and dropdowns without null checks, so
    // they must all have been created.
    followLocalizations(this, [this] { applyTexts(); });
}

ProfileContent::~ProfileContent() = default;

// Follows the order on screen. The two-factor, theme and language rows are represented by the
// control at their end, not by the tile.
QList<QWidget *> ProfileContent::tabOrder() const
{
    return {_header->avatar(),
            _nameTile,
            _emailTile,
            _passwordTile,
            _twoFactorSwitch,
            _sessions->refreshButton(),
            _sessions->list(),
            _sessions->revokeOthersButton(),
            _themeDropdown,
            _languageDropdown,
            _signOutTile};
}

ProfileSection *ProfileContent::_accountSection()
{
    auto *section = new ProfileSection(QString(), icons::personOutline, _column);
    _nameTile = new ProfileActionTile(icons::badge, QString());
    _nameTile->setObjectName(QStringLiteral("nameTile"));
    _nameTile->setOnTap([this] {
        // Read at the tap, so the sheet starts from the latest name rather than the one known when
        // the row was built. Before the first setUser it starts empty.
        const QString fullName = _user ? _user->fullName : QString();
        runRowAction([this, fullName](QWidget *context) { return showEditNameSheet(context, _container, fullName); },
                     "profile.nameUpdated");
    });
    _emailTile = new ProfileActionTile(icons::alternateEmail, QString());
    _emailTile->setObjectName(QStringLiteral("emailTile"));
    _emailTile->setOnTap([this] {
        const QString email = _user ? _user->email : QString();
        runRowAction([this, email](QWidget *context) { return showChangeEmailSheet(context, _container, email); },
                     "profile.emailChangeSent");
    });
    section->addChild(_nameTile);
    section->addChild(new ProfileTileDivider);
    section->addChild(_emailTile);
    return section;
}

ProfileSection *ProfileContent::_securitySection()
{
    auto *section = new ProfileSection(QString(), icons::shield, _column);
    _passwordTile = new ProfileActionTile(icons::lockOutline, QString());
    _passwordTile->setObjectName(QStringLiteral("passwordTile"));
    _passwordTile->setOnTap([this] {
        runRowAction([this](QWidget *context) { return showChangePasswordSheet(context, _container); },
                     "profile.passwordChanged");
    });
    _twoFactorTile = new ProfileActionTile(icons::security, QString());
    _twoFactorTile->setObjectName(QStringLiteral("twoFactorTile"));
    _twoFactorSwitch = new Switch;
    _twoFactorSwitch->setObjectName(QStringLiteral("twoFactorSwitch"));
    // The switch only asks: it moves when the profile state says two-factor changed.
    connect(_twoFactorSwitch, &Switch::toggleRequested, this, [this](bool on) {
        // `on` is the state asked for, not the present one. A cancelled dialog leaves the switch
        // where it was, with nothing to move back.
        if (on)
            runRowAction([this](QWidget *context) { return showTwoFactorSetupDialog(context, _container); },
                         "profile.twoFactorEnabled");
        else
            runRowAction([this](QWidget *context) { return showTwoFactorDisableDialog(context, _container); },
                         "profile.twoFactorDisabled");
    });
    _twoFactorTile->setTrailing(_twoFactorSwitch);
    section->addChild(_passwordTile);
    section->addChild(new ProfileTileDivider);
    section->addChild(_twoFactorTile);
    return section;
}

ProfileSection *ProfileContent::_appearanceSection()
{
    auto *section = new ProfileSection(QString(), icons::contrast, _column);
    _themeTile = new ProfileActionTile(icons::devices, QString());
    _themeTile->setObjectName(QStringLiteral("themeTile"));
    _themeDropdown = new Dropdown<ThemeMode>;
    _themeDropdown->setObjectName(QStringLiteral("themeDropdown"));
    // Only passes the choice on. The row's icon and subtitle follow when the controller signals
    // its change and applyPreferences reads the mode back.
    _themeDropdown->setOnChanged([this](const ThemeMode &mode) {
        launchTask(_themeMode->setMode(mode), "Choosing the theme");
    });
    _themeTile->setTrailing(_themeDropdown);

    _languageTile = new ProfileActionTile(icons::language, QString());
    _languageTile->setObjectName(QStringLiteral("languageTile"));
    _languageDropdown = new Dropdown<QString>;
    _languageDropdown->setObjectName(QStringLiteral("languageDropdown"));
    _languageDropdown->setOnChanged([this](const QString &code) {
        // An empty locale means following the device. The code "system" is also spelled out in
        // applyTexts and applyPreferences, and the three must match or the entry can't be selected
        // or recognised.
        std::optional<QLocale> locale;
        if (code != QLatin1String("system"))
            locale = QLocale(code);
        launchTask(_locale->setLocale(locale), "Choosing the language");
    });
    _languageTile->setTrailing(_languageDropdown);
    section->addChild(_themeTile);
    section->addChild(new ProfileTileDivider);
    section->addChild(_languageTile);
    return section;
}

ProfileSection *ProfileContent::_dangerSection()
{
    auto *section = new ProfileSection(QString(), icons::powerSettingsNew, _column);
    _signOutTile = new ProfileActionTile(icons::logout, QString());
    _signOutTile->setObjectName(QStringLiteral("signOutTile"));
    _signOutTile->setDestructive(true);
    // Not awaited and no navigation: the redirect rules follow the auth state to the login screen.
    _signOutTile->setOnTap([this] { launchTask(_container.read(authControllerProvider).logout(), "Signing out"); });
    section->addChild(_signOutTile);
    return section;
}

// The message is looked up at the tap, so it appears in the language of that moment even if the
// language changes while the sheet is open.
void ProfileContent::runRowAction(std::function<QCoro::Task<std::optional<bool>>(QWidget *)> open, const char *key)
{
    launchTask(_rowAction(std::move(open), t(key)), "A profile row's action");
}

// The parameters are taken by value because the coroutine outlives its caller's arguments: they
// live in its frame until the sheet or dialog closes.
QCoro::Task<> ProfileContent::_rowAction(std::function<QCoro::Task<std::optional<bool>>(QWidget *)> open,
                                         QString message)
{
    const WidgetGuard self(this);
    // Copied before the wait, so that the call below needs no member of a page that may have been
    // destroyed meanwhile.
    const auto onMessage = _onMessage;
    const std::optional<bool> result = co_await open(this);
    // An empty result and false both stay silent; only an explicit true is reported. `self` has to
    // be tested before isVisible(), which would otherwise be called on a deleted widget. A page
    // that is hidden by then reports nothing either.
    if (result == true && self && isVisible())
        onMessage(message);
}

void ProfileContent::setUser(const User &user)
{
    // applyTexts passes *_user itself, so `user` can be the very object assigned here. Clearing
    // _user first would destroy what is about to be read.
    _user = user;
    _header->setUser(user);
    // The placeholder is for display only: the edit sheet gets the real, empty name from _user.
    _nameTile->setSubtitle(user.fullName.isEmpty() ? t("profile.nameEmpty") : user.fullName);
    _emailTile->setSubtitle(user.email);
    _twoFactorTile->setIcon(user.twoFactorEnabled ? icons::verifiedUser : icons::security);
    _twoFactorTile->setSubtitle(t(user.twoFactorEnabled ? "profile.enabled" : "profile.disabled"));
    // The one place in this class that moves the switch, so it shows the state of the last user
    // received.
    _twoFactorSwitch->setValue(user.twoFactorEnabled);
}

// Sets the translated texts again from scratch and can run any number of times. The order matters
// at the end: the dropdowns get their items first, and the selected values are set after that.
void ProfileContent::applyTexts()
{
    _account->setTitle(t("profile.account"));
    _nameTile->setTitle(t("profile.name"));
    _emailTile->setTitle(t("profile.emailAddress"));
    _security->setTitle(t("profile.security"));
    _passwordTile->setTitle(t("profile.changePassword"));
    _passwordTile->setSubtitle(t("profile.changePasswordHint"));
    _twoFactorTile->setTitle(t("profile.twoFactor"));
    _twoFactorSwitch->setAccessibleName(t("profile.twoFactor"));
    _appearance->setTitle(t("profile.appearance"));
    _themeTile->setTitle(t("profile.theme"));
    _themeDropdown->setAccessibleName(t("profile.theme"));
    _themeDropdown->setItems({{ThemeMode::system, t("theme.device")},
                              {ThemeMode::light, t("theme.light")},
                              {ThemeMode::dark, t("theme.dark")}});
    _languageTile->setTitle(t("profile.language"));
    _languageDropdown->setAccessibleName(t("profile.language"));
    const AppLocalizations &l10n = currentLocalizations();
    // The device entry comes first, then one entry for each supported locale, keyed by the same
    // languageCodeOf that applyPreferences uses to find the selected one.
    QList<Dropdown<QString>::Item> languages{{QStringLiteral("system"), t("language.device")}};
    for (const QLocale &locale : AppLocalizations::supportedLocales()) {
        const QString code = languageCodeOf(locale);
        languages.append({code, l10n.localeName(code)});
    }
    _languageDropdown->setItems(languages);
    _danger->setTitle(t("profile.session"));
    _signOutTile->setTitle(t("home.logout"));
    // The user's subtitles hold translated words such as enabled or disabled, so they are rebuilt
    // from the stored user. Before the first setUser there is nothing to rebuild.
    if (_user)
        setUser(*_user);
    applyPreferences();
}

// Reads both controllers afresh whichever of them changed, so a theme change also sets the
// language row again, to the same values.
void ProfileContent::applyPreferences()
{
    const AppLocalizations &l10n = currentLocalizations();
    const ThemeMode mode = _themeMode->mode();
    _themeTile->setIcon(mode == ThemeMode::dark ? icons::darkMode : mode == ThemeMode::light ? icons::lightMode : icons::devices);
    _themeTile->setSubtitle(themeModeLabel(l10n, mode));
    _themeDropdown->setValue(mode);

    const std::optional<QLocale> locale = _locale->locale();
    // Without a chosen locale the code stays empty: the subtitle lookup receives it as such, while
    // the dropdown needs a real key and falls back to "system".
    const std::optional<QString> code = locale ? std::optional<QString>(languageCodeOf(*locale)) : std::nullopt;
    _languageTile->setSubtitle(l10n.localeName(code));
    _languageDropdown->setValue(code.value_or(QStringLiteral("system")));
}
