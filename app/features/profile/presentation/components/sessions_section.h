#pragma once

#include "features/profile/data/models/active_session.h"
#include "features/profile/presentation/components/profile_section.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;
class IconButton;
class Label;
class ProviderContainer;
class SessionList;
class SessionsController;
class TextButton;
class CircularProgressIndicator;
class TestSessionsSection;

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
    friend class TestSessionsSection;

    static Icon _iconFor(const QString &platform);
    static QString _lastSeenLabel(const std::optional<QDateTime> &lastSeen, const AppLocalizations &l10n,
                                  const QDateTime &now);
    void _revoke(const ActiveSession &session);
    void _revokeOthers();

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
};

// The rows of the session list, painted. Each row: the platform's icon, the device (cut with an
// ellipsis, the badge kept beside it), "ip • last seen", and for another device a round revoke
// button. Tab and Backtab visit the revoke buttons in list order (the widget keeps the focus and
// moves a focus mark between them); Enter or Space presses the marked one. To assistive
// technology it is a list of rows, each holding its revoke button.
class SessionList : public QWidget {
    Q_OBJECT
public:
    struct Row {
        ActiveSession session;
        Icon icon;
        QString lastSeen;
    };

    explicit SessionList(QWidget *parent = nullptr);
    ~SessionList() override;

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return _rows; }
    // Counts the setRows() calls, so views of the rows can tell when theirs are stale.
    int rowsVersion() const { return _rowsVersion; }
    // The tooltip and accessible name of the revoke buttons, and the badge's text.
    void setTexts(const QString &revoke, const QString &currentDevice);
    QString revokeText() const { return _revokeText; }
    QString badgeText() const { return _badgeText; }

    // Geometry, in the widget's coordinates.
    int rowHeight() const;
    QRect rowRect(int row) const;
    // The revoke button of `row`; empty for the current session.
    QRect revokeRect(int row) const;
    // Where the device name ends and the badge starts, as painted (for tests of the ellipsis).
    QString shownDeviceText(int row) const;
    QRect badgeRect(int row) const;
    int rowAt(const QPoint &pos) const;

    // The row whose revoke button has the focus mark, -1 for none.
    int focusedRow() const { return _focusRow; }
    // Presses the revoke button of `row` (as a click does).
    void pressRevoke(int row);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void revokeRequested(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;

private:
    // The fonts and heights of a row in the theme in force.
    struct Metrics {
        QFont device;
        QFont badge;
        QFont detail;
        double deviceHeight = 0;
        double badgeHeight = 0;
        double detailHeight = 0;
        int rowHeight = 0;
    };
    void updateMetrics();
    int revocableAfter(int row, int step) const;
    void setFocusRow(int row, bool fromKeyboard);
    void setHotRow(int row);
    void ensureRowVisible(int row);
    void notifyFocus();

    QList<Row> _rows;
    QString _revokeText;
    QString _badgeText;
    int _focusRow = -1;
    int _hotRow = -1;       // under the pointer
    int _pressedRow = -1;
    bool _spaceDown = false;
    class StateLayer *_pointer;
    class StateLayer *_keyboard;
    int _rowsVersion = 0;
    Metrics _metrics;
};
