#pragma once

#include "core/ui/icon.h"
#include "features/profile/data/models/active_session.h"
#include "features/profile/presentation/components/session_row_layout.h"

#include <QList>
#include <QSet>
#include <QWidget>

class StateLayer;

// The rows of the signed-in devices, painted. Each row: the platform's icon, the device (cut with
// an ellipsis, the badge kept beside it), "ip • last seen", and for another device a round revoke
// button. Tab and Backtab visit the revoke buttons in list order (the widget keeps the focus and
// moves a focus mark between them); Enter or Space presses the marked one. To assistive
// technology it is a list of rows, each holding its revoke button (session_list_accessible.h).
//
// The rows are painted by this one widget, not by child widgets per row, so a list of a thousand
// sessions lays out and scrolls like a short one.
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
    // Presses the revoke button of `row` (as a click does); a button whose request runs ignores it.
    void pressRevoke(int row);
    // The revoke request of the session `id` runs: its button looks disabled and takes no press.
    // Kept by id, so it survives new rows (a reload) until the request ends.
    void setRevoking(const QString &id, bool revoking);
    bool isRevoking(int row) const;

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
    session_row::Layout layoutOf(int row) const;
    int revocableAfter(int row, int step) const;
    void setFocusRow(int row, bool fromKeyboard);
    void setHotRow(int row);
    void ensureRowVisible(int row);
    void notifyFocus();

    QList<Row> _rows;
    QSet<QString> _revoking;
    QString _revokeText;
    QString _badgeText;
    int _focusRow = -1;
    int _hotRow = -1;       // under the pointer
    int _pressedRow = -1;
    bool _spaceDown = false;
    StateLayer *_pointer;
    StateLayer *_keyboard;
    int _rowsVersion = 0;
    session_row::Metrics _metrics;
};
