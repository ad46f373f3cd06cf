#pragma once

#include <QWidget>

class BrandMark;
class Label;
class MessageBarHost;
class ScrollArea;
class QVBoxLayout;

// The page frame of the signed-out screens: brand mark, title, subtitle and the screen's own
// content in one column at most 420 wide, centred in the window, scrolling when the window is
// short. It fills the window and is the surface of the screens' message bars.
class AuthShell : public QWidget {
    Q_OBJECT
public:
    AuthShell(const QString &title, const QString &subtitle, QWidget *child, QWidget *parent = nullptr);

    // The shell as the whole of `screen` (no margins around it), with `child` as its content.
    static AuthShell *fill(QWidget *screen, QWidget *child);
    // A new content widget (no parent yet) holding one column: no margins, no spacing.
    static QWidget *newColumn(QVBoxLayout *&column);

    static constexpr int kMaxContentWidth = 420;

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // Replaces the content (the old one is deleted).
    void setChild(QWidget *child);
    QWidget *child() const { return _child; }

    BrandMark *brandMark() const { return _brand; }
    Label *titleLabel() const { return _title; }
    Label *subtitleLabel() const { return _subtitle; }
    QWidget *column() const { return _column; }
    ScrollArea *scrollArea() const { return _scroll; }
    MessageBarHost *messageBars() const { return _messages; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ScrollArea *_scroll;
    QWidget *_column;
    QVBoxLayout *_columnLayout;
    BrandMark *_brand;
    Label *_title;
    Label *_subtitle;
    QWidget *_child = nullptr;
    MessageBarHost *_messages;
};
