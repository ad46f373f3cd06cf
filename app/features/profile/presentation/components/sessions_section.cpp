/*
 * Shows the account's sessions and runs the requests to revoke them. The constructor builds all
 * the parts once; rebuild() then fills, shows or hides them from the controller's state, whenever
 * that state or the language changes. User actions start coroutines through launchTask(), which
 * call the controller and report the outcome in a message bar. The section may be destroyed while
 * a coroutine waits, so each tests a guard before it touches the section again.
 */
#include "features/profile/presentation/components/sessions_section.h"

#include "core/localization/localization_scope.h"
#include "core/network/api_exception.h"
#include "core/state/task_runner.h"
#include "core/theme/fixed_colors.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/dialog.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/text_button.h"
#include "features/profile/application/sessions_controller.h"
#include "features/profile/presentation/components/session_labels.h"
#include "features/profile/presentation/components/session_list.h"

#include <QHBoxLayout>
#include <QScopeGuard>
#include <QVBoxLayout>

// Texts stay empty here because rebuild() sets them in the current language. An empty clock is
// replaced by the system's, so _clock can be called without a test.
SessionsSection::SessionsSection(ProviderContainer &container, QWidget *parent, Clock clock)
    : ProfileSection(QString(), icons::devices, parent),
      _controller(container.readShared(sessionsControllerProvider)),
      _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
    _refresh = new IconButton(icons::refresh, QString(), nullptr, [](const AppTheme &t) {
        IconButtonStyle st = t.iconButton;
        st.iconSize = 20;
        return st;
    });
    connect(_refresh, &IconButton::clicked, this, [this] {
        launchTask(_controller->refresh(), "Refreshing the sessions");
    });
    setAction(_refresh);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _progressBox = new QWidget(body);
    auto *progressRow = new QHBoxLayout(_progressBox);
    progressRow->setContentsMargins(0, 28, 0, 28);
    _progress = new CircularProgressIndicator(_progressBox);
    progressRow->addWidget(_progress, 0, Qt::AlignCenter);
    column->addWidget(_progressBox);

    _message = new Label(QString(), LabelStyle{}, body);
    _message->setWordWrap(true);
    _message->setContentsMargins(20, 20, 20, 20);
    // Ignoring the width hint keeps a long message from widening the section; it wraps instead.
    _message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(_message);

    _list = new SessionList(body);
    // The signal carries an index, which is turned into the session's id at once: rows can change
    // while the request runs, the id can't.
    connect(_list, &SessionList::revokeRequested, this, [this](int row) {
        if (row >= 0 && row < _list->rows().size())
            launchTask(_revoke(_list->rows()[row].session.id), "Revoking a session");
    });
    column->addWidget(_list);

    _othersBox = new QWidget(body);
    auto *othersColumn = new QVBoxLayout(_othersBox);
    othersColumn->setContentsMargins(0, 0, 0, 0);
    othersColumn->setSpacing(0);
    othersColumn->addWidget(new ProfileTileDivider(_othersBox));
    auto *othersRow = new QHBoxLayout;
    othersRow->setContentsMargins(20, 12, 20, 16);
    // Reads the flag whenever the style is worked out, so the colour follows the request without a
    // second style.
    _revokeOthersButton = new TextButton(QString(), _othersBox, [this](const AppTheme &t) {
        ButtonStyle st = t.textButton;
        st.foreground = st.stateLayer = _revokingOthers ? st.disabledForeground : fixed_colors::danger();
        return st;
    });
    _revokeOthersButton->setLeadingIcon(icons::logout);
    othersRow->addWidget(_revokeOthersButton, 0, Qt::AlignLeft);
    othersRow->addStretch(1);
    othersColumn->addLayout(othersRow);
    connect(_revokeOthersButton, &TextButton::clicked, this, [this] {
        // The button stays enabled during the request, so the press has to be refused here.
        if (!_revokingOthers)
            launchTask(_revokeOthers(), "Revoking the other sessions");
    });
    column->addWidget(_othersBox);

    addChild(body);

    // The colour depends on _messageIsError, which rebuild() sets before it applies the style
    // again.
    _message->setLabelStyle(LabelStyle{TextRole::bodyMedium, [this](const AppTheme &t) {
                                           return _messageIsError ? fixed_colors::danger() : t.palette.textSecondary;
                                       }});

    connect(_controller.get(), &SessionsController::changed, this, &SessionsSection::rebuild);
    followLocalizations(this, [this] { rebuild(); });
}

SessionsSection::~SessionsSection() = default;

void SessionsSection::_showRevokingOthers(bool running)
{
    _revokingOthers = running;
    // The flag is no property of the button, so the button has to be told to repaint.
    _revokeOthersButton->update();
}

bool SessionsSection::showsProgress() const
{
    // Tests the box's own hidden flag, not isVisible(), which would be false as long as a parent
    // isn't shown.
    return !_progressBox->isHidden();
}

void SessionsSection::rebuild()
{
    const AppLocalizations &l10n = currentLocalizations();
    setTitle(l10n.t(QStringLiteral("sessions.title")));
    _list->setAccessibleName(title());
    _refresh->setTooltip(l10n.t(QStringLiteral("sessions.refresh")));
    _revokeOthersButton->setText(l10n.t(QStringLiteral("sessions.revokeOthers")));
    _revokeOthersButton->setAccessibleName(_revokeOthersButton->text());
    _list->setTexts(l10n.t(QStringLiteral("sessions.revoke")), l10n.t(QStringLiteral("sessions.currentDevice")));

    const SessionsController::State &state = _controller->state();
    const bool firstLoad = state.isInitialLoading();
    _progressBox->setVisible(firstLoad);

    // A refresh keeps what was shown; the outcome replaces it.
    QString message;
    bool messageIsError = false;
    QList<SessionList::Row> rows;
    bool others = false;
    // The error is tested before the value, so a failed load shows its message and no rows, even
    // if the state also holds sessions.
    if (state.hasError()) {
        // Prefers the message carried by the API error and falls back to the general text.
        message = ApiException::messageIn(state.error()).value_or(l10n.t(QStringLiteral("sessions.loadError")));
        messageIsError = true;
    } else if (const auto *sessions = state.valueOrNull()) {
        if (sessions->isEmpty()) {
            message = l10n.t(QStringLiteral("sessions.empty"));
        }
        // Read once, so all rows measure "last seen" from the same moment.
        const QDateTime now = _clock();
        for (const ActiveSession &session : *sessions) {
            rows.append({session, session_labels::iconFor(session.platform),
                            session_labels::lastSeenLabel(session.lastSeen, l10n, now)});
            // One session besides the current one is enough to offer "sign out all others".
            others = others || !session.isCurrent;
        }
    }
    _message->setText(message);
    _messageIsError = messageIsError;
    // Setting the same style again makes the label work out its colour with the new flag; the text
    // alone wouldn't do that.
    _message->setLabelStyle(_message->labelStyle());
    _message->setVisible(!message.isEmpty() && !firstLoad);
    // Runs on each rebuild, also for a change of language, since the "last seen" labels are
    // translated text. Running revocations are kept by id and survive it.
    _list->setRows(rows);
    _list->setVisible(!rows.isEmpty() && !firstLoad);
    _othersBox->setVisible(others && !firstLoad);
}

// The id is taken by value, so the coroutine owns a copy; a reference into the list's rows could
// dangle after the first wait.
QCoro::Task<> SessionsSection::_revoke(QString id)
{
    const WidgetGuard self(this);
    // A copy of the shared pointer keeps the controller alive until the request ends, even if the
    // section goes first.
    const auto controller = _controller;
    // One request per device: its button rests until the answer, so a double click sends one.
    _list->setRevoking(id, true);
    // Runs on each way out, also when an exception other than ApiException leaves the coroutine.
    // It is declared after self, so it is destroyed before the guard it reads.
    const auto done = qScopeGuard([this, &self, id] {
        if (self)
            _list->setRevoking(id, false);
    });
    std::optional<QString> failure;
    try {
        co_await controller->revoke(id);
    } catch (const ApiException &e) {
        failure = e.message;
    }
    // The section may have gone during the request; without it there is no place to show the
    // result.
    if (!self)
        co_return;
    MessageBarHost::of(this)->enqueue(failure ? *failure : l10n::t("sessions.revokeSuccess"));
}

QCoro::Task<> SessionsSection::_revokeOthers()
{
    const WidgetGuard self(this);
    const auto controller = _controller;
    // The reference and the texts are used before the first wait, so a change of language during
    // the dialog can't affect them.
    const AppLocalizations &l10n = currentLocalizations();
    const QString title = l10n.t(QStringLiteral("sessions.revokeOthersTitle"));
    const QString body = l10n.t(QStringLiteral("sessions.revokeOthersBody"));
    const QString cancel = l10n.t(QStringLiteral("common.cancel"));
    const QString confirm = l10n.t(QStringLiteral("sessions.revoke"));
    const std::optional<bool> answer = co_await Dialog::confirm(this, title, body, cancel, confirm);
    // Goes on only for an explicit yes: an empty answer and false both differ from true. The guard
    // is tested too, as the dialog can outlast the section.
    if (answer != true || !self)
        co_return;
    // While the request runs the button looks disabled and a press does nothing. It stays
    // enabled: a disabled button would pass the keyboard focus on, and not get it back.
    _showRevokingOthers(true);
    // Released on success and failure alike, or the button would refuse presses for good.
    const auto done = qScopeGuard([this, &self] {
        if (self)
            _showRevokingOthers(false);
    });
    std::optional<QString> failure;
    try {
        co_await controller->revokeOthers();
    } catch (const ApiException &e) {
        failure = e.message;
    }
    if (!self)
        co_return;
    MessageBarHost::of(this)->enqueue(failure ? *failure : l10n::t("sessions.revokeOthersSuccess"));
}
