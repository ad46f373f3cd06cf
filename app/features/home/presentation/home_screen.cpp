/*
 * Builds the home screen, a top bar with the avatar and the sign-out action over a centred
 * greeting, and keeps it in step with the auth state. Two sources refresh it: a change of the
 * AuthController updates texts and avatar, a change of localization only the texts. Clicks go out
 * through the container, to the router for the profile and to the auth controller for signing out.
 */
#include "features/home/presentation/home_screen.h"

#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/state/task_runner.h"
#include "core/theme/fonts.h"
#include "core/theme/theme_scope.h"
#include "core/ui/icon.h"
#include "core/ui/icon_button.h"
#include "core/ui/icon_view.h"
#include "core/ui/label.h"
#include "core/ui/top_bar.h"
#include "features/auth/application/auth_controller.h"
#include "features/home/presentation/avatar_button.h"

#include <QVBoxLayout>

using l10n::t;

// _auth is a shared pointer, so the controller that applyTexts() reads lives at least as long as
// this screen. _container is only a reference and has to outlive it.
HomeScreen::HomeScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent),
      _container(container),
      _auth(container.readShared(authControllerProvider))
{
    setObjectName(QStringLiteral("HomeScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _topBar = new TopBar(QString(), this);
    _avatar = new AvatarButton(container, _topBar);
    connect(_avatar, &QAbstractButton::clicked, this,
            [this] { _container.read(routerProvider).pushNamed(routes::profile); });
    _topBar->addActionWidget(_avatar);
    // Signing out is not awaited: the status change moves the window to the login screen.
    _logout = _topBar->addAction(icons::logout, QString(), [this] {
        // launchTask() takes the task over, so the click handler returns without waiting for the
        // sign-out to end.
        launchTask(_container.read(authControllerProvider).logout(), "Signing out");
    });
    layout->addWidget(_topBar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(0);
    body->addStretch();
    // Inside this lambda the parameter t is the theme and hides the translation function t used in
    // the rest of the file.
    auto *mark = new IconView(icons::checkCircle, 64, this, [](const AppTheme &t) { return t.palette.primary; });
    mark->setFixedSize(64, 64);
    body->addWidget(mark, 0, Qt::AlignHCenter);
    body->addSpacing(16);
    _greeting = new Label(QString(), LabelStyle{TextRole::headlineSmall}, this);
    _greeting->setAlignment(Qt::AlignCenter);
    _greeting->setWordWrap(true);
    body->addWidget(_greeting);
    body->addSpacing(8);
    _placeholder = new Label(QString(), LabelStyle::secondary(), this);
    _placeholder->setAlignment(Qt::AlignCenter);
    _placeholder->setWordWrap(true);
    body->addWidget(_placeholder);
    body->addStretch();
    // The stretch factor gives the body the height left under the top bar. The stretches at its
    // top and bottom share what its contents do not need, which centres them vertically.
    layout->addLayout(body, 1);

    // The greeting contains the user's name, so a changed user needs new texts as well as a new
    // avatar.
    connect(_auth.get(), &AuthController::changed, this, [this] {
        applyTexts();
        _avatar->setUser(_auth->state().user());
    });
    // Comes after the controls are built, because applyTexts() dereferences them.
    followLocalizations(this, [this] { applyTexts(); });
    // The first user has to be set by hand: the connection above reacts only to later changes, and
    // applyTexts() does not pass the user to the avatar.
    _avatar->setUser(_auth->state().user());
}

void HomeScreen::applyTexts()
{
    _topBar->setTitle(t("app.title"));
    _avatar->setToolTip(t("home.profile"));
    _avatar->setAccessibleName(t("home.profile"));
    _logout->setTooltip(t("home.logout"));
    const auto &l10n = currentLocalizations();
    const auto &user = _auth->state().user();
    const QString name = user ? user->displayName() : l10n.t(QStringLiteral("home.fallbackUser"));
    // The name is filled in by key, not joined on, so each translation can put it where its
    // grammar wants it.
    _greeting->setText(l10n.format(QStringLiteral("home.greeting"), {{QStringLiteral("name"), name}}));
    _placeholder->setText(t("home.dashboardPlaceholder"));
}
