#pragma once

#include "features/profile/data/models/active_session.h"
#include "features/profile/presentation/components/profile_section.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class CircularProgressIndicator;
class IconButton;
class Label;
class ProviderContainer;
class SessionList;
class SessionsController;
class TextButton;

// The signed-in devices of the account: a ProfileSection with a refresh button in its heading and,
// by the state of the session list, a progress indicator, an error line, "no devices", or one row
// per session (this client's marked with a badge, the others with a revoke button) followed by
// "sign out all other devices" when there is another. It follows the sessions state, calls its
// refresh, revoke and revokeOthers, and reports through transient message bars that queue.
//
// The rows are painted by one widget (SessionList), not by child widgets per row, so a list of a
// thousand sessions lays out and scrolls like a short one.
class SessionsSection : public ProfileSection {
    Q_OBJECT
public:
    // The time of "last seen … ago"; the system clock unless a test gives another.
    using Clock = std::function<QDateTime()>;

    explicit SessionsSection(ProviderContainer &container, QWidget *parent = nullptr, Clock clock = {});
    ~SessionsSection() override;

    IconButton *refreshButton() const { return _refresh; }
    SessionList *list() const { return _list; }
    TextButton *revokeOthersButton() const { return _revokeOthersButton; }
    // The line shown for a failed load or an empty list (hidden otherwise).
    Label *messageLabel() const { return _message; }
    bool showsProgress() const;

    // Rebuilds from the state (the state, the theme and the language call it themselves).
    void rebuild();

private:
    QCoro::Task<> _revoke(QString id);
    QCoro::Task<> _revokeOthers();
    void _showRevokingOthers(bool running);

    std::shared_ptr<SessionsController> _controller;
    Clock _clock;
    IconButton *_refresh = nullptr;
    QWidget *_progressBox = nullptr;
    CircularProgressIndicator *_progress = nullptr;
    Label *_message = nullptr;
    SessionList *_list = nullptr;
    QWidget *_othersBox = nullptr;
    TextButton *_revokeOthersButton = nullptr;
    bool _messageIsError = false;
    bool _revokingOthers = false;  // its request runs: presses of the button do nothing
};
