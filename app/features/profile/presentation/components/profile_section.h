#pragma once

#include "core/ui/divider.h"
#include "core/ui/icon.h"

#include <QWidget>

#include <functional>
#include <optional>

class IconView;
class Label;
class QHBoxLayout;
class QVBoxLayout;
class StateLayer;

// The grouped look of the profile screen: titled cards (ProfileSection) holding rows
// (ProfileActionTile) with thin lines between them (ProfileTileDivider). They hold no state and
// no logic: every text comes translated, every action is the caller's; colours come from the
// palette of the theme in force.

// A titled card: `surface` background, a 1-wide `border` outline, corner radius 16. The heading
// row (icon 20 in `primary`, gap 10, the title in the large title style at 17, the optional action
// at its right end), a full-width line, then the rows in order, nothing added between them.
class ProfileSection : public QWidget {
    Q_OBJECT
public:
    ProfileSection(const QString &title, Icon icon, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    Icon icon() const;

    // A control at the right end of the heading row (the sessions list's refresh button).
    void setAction(QWidget *action);
    QWidget *action() const { return _action; }

    // Appends a row; the section takes ownership.
    void addChild(QWidget *child);
    // The rows, in order.
    QList<QWidget *> rows() const { return _rows; }

    Label *titleLabel() const { return _title; }
    IconView *iconView() const { return _icon; }

    static constexpr double kRadius = 16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IconView *_icon;
    Label *_title;
    QHBoxLayout *_heading;
    QVBoxLayout *_body;
    QWidget *_action = nullptr;
    QList<QWidget *> _rows;
};

// One row of a section: the icon (20, `danger` when destructive, else `textSecondary`), a gap of
// 14, the title (semi-bold, `danger` or `textPrimary`) with the optional subtitle under it (13,
// always `textSecondary`), and at the end the trailing control, else a chevron when the row has an
// action, else nothing. Only a row with an action reacts to the pointer and takes the focus;
// Enter or Space runs it. A trailing control handles its own input.
class ProfileActionTile : public QWidget {
    Q_OBJECT
public:
    ProfileActionTile(Icon icon, const QString &title, QWidget *parent = nullptr);

    Icon icon() const;
    void setIcon(Icon icon);
    QString title() const;
    void setTitle(const QString &title);
    std::optional<QString> subtitle() const { return _subtitleText; }
    void setSubtitle(std::optional<QString> subtitle);
    // The control at the row's end; the tile takes ownership (nullptr removes it).
    void setTrailing(QWidget *trailing);
    QWidget *trailing() const { return _trailing; }
    void setOnTap(std::function<void()> onTap);
    bool hasAction() const { return bool(_onTap); }
    void setDestructive(bool destructive);
    bool isDestructive() const { return _destructive; }

    // Whether the chevron shows (an action and no trailing control).
    bool showsChevron() const;
    IconView *iconView() const { return _icon; }
    Label *titleLabel() const { return _title; }
    Label *subtitleLabel() const { return _subtitle; }

    // Runs the action, as a press does; nothing without one.
    void activate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void updateEnd();
    void updateNames();

    IconView *_icon;
    Label *_title;
    Label *_subtitle;
    IconView *_chevron;
    QHBoxLayout *_row;
    QWidget *_trailing = nullptr;
    std::optional<QString> _subtitleText;
    std::function<void()> _onTap;
    bool _destructive = false;
    bool _pressed = false;
    StateLayer *_state;
};

// The line between two rows: 1 high in `border`, 20 free at both ends.
class ProfileTileDivider : public Divider {
    Q_OBJECT
public:
    explicit ProfileTileDivider(QWidget *parent = nullptr);

    static constexpr int kIndent = 20;
};
