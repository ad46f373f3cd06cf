#include "features/profile/presentation/screens/profile_screen.h"

#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/ui/icon_button.h"
#include "core/ui/top_bar.h"

#include <QCoreApplication>
#include <QVBoxLayout>

ProfileScreen::ProfileScreen(ProviderContainer &container, QWidget *parent) : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("ProfileScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _topBar = new TopBar(QString(), this);
    _topBar->setBackAction(QString(), [this] { _container.read(routerProvider).pop(); });
    layout->addWidget(_topBar);
    layout->addStretch();
    followLocalizations(this, [this] { applyTexts(); });
}

void ProfileScreen::applyTexts()
{
    _topBar->setTitle(currentLocalizations().t(QStringLiteral("profile.title")));
    // The catalogue has no word for "back": the toolkit's own translation serves, as it does for
    // the platform's standard back button.
    _topBar->backButton()->setTooltip(QCoreApplication::translate("QShortcut", "Back"));
}
