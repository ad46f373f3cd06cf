#include "features/profile/presentation/screens/profile_screen.h"

#include "core/localization/localization_scope.h"
#include "core/network/api_exception.h"
#include "core/router/app_router.h"
#include "core/state/task_runner.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/icon_button.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/pull_to_refresh.h"
#include "core/ui/scroll_area.h"
#include "core/ui/top_bar.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/presentation/components/sessions_section.h"
#include "features/profile/presentation/screens/profile_content.h"
#include "features/profile/presentation/screens/profile_error_state.h"

#include <QCoreApplication>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

using l10n::t;

ProfileScreen::ProfileScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _profile(container.readShared(profileControllerProvider))
{
    setObjectName(QStringLiteral("ProfileScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _topBar = new TopBar(QString(), this);
    _topBar->setBackAction(QString(), [this] { _container.read(routerProvider).pop(); });
    layout->addWidget(_topBar);

    auto *body = new QWidget(this);
    _stack = new QStackedLayout(body);
    _loading = new QWidget(body);
    auto *centre = new QVBoxLayout(_loading);
    centre->addWidget(new CircularProgressIndicator(_loading), 0, Qt::AlignCenter);
    _stack->addWidget(_loading);
    _error = new ProfileErrorState([this] { launchTask(_profile->refresh(), "Retrying the profile"); }, body);
    _stack->addWidget(_error);
    layout->addWidget(body, 1);

    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &ProfileScreen::refresh);
    }

    connect(_profile.get(), &ProfileController::changed, this, &ProfileScreen::showState);
    followLocalizations(this, [this] { applyTexts(); });
    showState();
}

ProfileScreen::~ProfileScreen() = default;

void ProfileScreen::applyTexts()
{
    _topBar->setTitle(t("profile.title"));
    // The catalogue has no word for "back": the toolkit's own translation serves, as it does for
    // the platform's standard back button.
    _topBar->backButton()->setTooltip(QCoreApplication::translate("QShortcut", "Back"));
    // The root's keys for leaving a pushed page (Escape does it too).
    _topBar->backButton()->setShortcutHint(QKeySequence::keyBindings(QKeySequence::Back).value(0));
    showState();
}

void ProfileScreen::showState()
{
    const ProfileController::State &state = _profile->state();
    // A refresh keeps the previous value or error in the state, so the view stays as it was.
    if (state.hasError()) {
        _error->setMessage(ApiException::messageIn(state.error()).value_or(t("profile.loadError")));
        _stack->setCurrentWidget(_error);
        return;
    }
    const User *user = state.valueOrNull();
    if (!user) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    if (!_content)
        createContent();
    _content->setUser(*user);
    _stack->setCurrentWidget(_pull);
}

void ProfileScreen::createContent()
{
    _content = new ProfileContent(_container, [this](QString text) { _snack(text); }, nullptr);
    auto *area = new ScrollArea;
    area->setContent(_content);
    _pull = new PullToRefresh(area, nullptr);
    _pull->setOnRefresh([profile = _profile]() { return profile->refresh(); });
    _stack->addWidget(_pull);
    // Tab in reading order: back, then the content top to bottom.
    QWidget *previous = _topBar->backButton();
    for (QWidget *next : _content->tabOrder()) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    _content->sessions()->refreshButton()->setShortcutHint(QKeySequence(Qt::Key_F5));
}

ProfileScreen::Body ProfileScreen::body() const
{
    if (_stack->currentWidget() == _error)
        return Body::error;
    if (_pull && _stack->currentWidget() == _pull)
        return Body::content;
    return Body::loading;
}

void ProfileScreen::refresh()
{
    switch (body()) {
    case Body::content:
        if (_pull->isRefreshing())
            break;  // a held key repeats: one refresh at a time
        _pull->refresh();
        // The devices too, as their refresh button does (its tooltip names these keys).
        _content->sessions()->refreshButton()->click();
        break;
    case Body::error:
        launchTask(_profile->refresh(), "Retrying the profile");
        break;
    case Body::loading:
        break;
    }
}

void ProfileScreen::_snack(const QString &text)
{
    // The bar now shown gives way; the confirmation does not wait for it to time out.
    MessageBarHost *host = MessageBarHost::of(this);
    host->hideCurrent();
    host->enqueue(text);
}
