#pragma once

#include "core/theme/styles.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class DropdownMenu;
class StateLayer;

// A drop-down control without an underline: the chosen label and an expand arrow. Pressing it,
// or Space, Enter or Alt+Down while it has the focus, opens its menu anchored to it, with the
// current choice highlighted; the arrows move, Enter or Space chooses, Escape (or a click
// outside, or Tab) closes it without a choice, and the focus comes back to the control.
//
// Like the switch it shows what its owner sets: a choice is handed to the owner, who sets the
// value (usually at once). The typed front is Dropdown<T> below; this base works by index.
class DropdownBase : public QWidget {
    Q_OBJECT
public:
    QStringList labels() const { return _labels; }
    // The shown choice, -1 for none.
    int currentIndex() const { return _current; }
    QString currentLabel() const;

    // Opens the menu; nothing while it is open, while disabled or without choices.
    void openMenu();
    // The open menu, or nullptr.
    DropdownMenu *menu() const { return _menu; }

    DropdownStyle dropdownStyle() const;
    void setStyleFn(StyleFn<DropdownStyle> style);
    MenuStyle menuStyle() const;
    void setMenuStyleFn(StyleFn<MenuStyle> style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user chose the item at `index` (also when it is the one shown).
    void activated(int index);
    void menuOpened();
    void menuClosed();

protected:
    explicit DropdownBase(QWidget *parent);
    void setLabels(QStringList labels, int current);
    void setCurrentIndex(int index);
    // Hands the choice to the typed front.
    virtual void choose(int index) = 0;

    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class DropdownMenu;
    void menuFinished(std::optional<int> chosen);

    StyleFn<DropdownStyle> _style;
    StyleFn<MenuStyle> _menuStyle;
    StateLayer *_state = nullptr;
    QStringList _labels;
    int _current = -1;
    QPointer<DropdownMenu> _menu;
};

// A drop-down over values of type T (equality-comparable).
template<typename T>
class Dropdown : public DropdownBase {
public:
    struct Item {
        T value;
        QString label;
    };

    explicit Dropdown(QWidget *parent = nullptr) : DropdownBase(parent) {}

    // The choices in order; the shown value stays when it is still among them.
    void setItems(QList<Item> items)
    {
        const std::optional<T> shown = value();
        _items = std::move(items);
        QStringList labels;
        for (const Item &item : _items)
            labels << item.label;
        setLabels(labels, shown ? indexOf(*shown) : -1);
    }
    const QList<Item> &items() const { return _items; }

    // Shows the choice of `v`; none when no choice has that value.
    void setValue(const T &v) { setCurrentIndex(indexOf(v)); }
    std::optional<T> value() const
    {
        const int i = currentIndex();
        return i >= 0 && i < _items.size() ? std::optional<T>(_items[i].value) : std::nullopt;
    }

    // Runs with the chosen value; closing the menu without a choice runs nothing.
    void setOnChanged(std::function<void(const T &)> onChanged) { _onChanged = std::move(onChanged); }

protected:
    void choose(int index) override
    {
        if (_onChanged && index >= 0 && index < _items.size())
            _onChanged(_items[index].value);
    }

private:
    int indexOf(const T &v) const
    {
        for (int i = 0; i < _items.size(); ++i)
            if (_items[i].value == v)
                return i;
        return -1;
    }

    QList<Item> _items;
    std::function<void(const T &)> _onChanged;
};

// The open menu of a drop-down: a see-through layer over the whole window that closes on a click
// outside the rounded panel, which holds one focusable row per choice. Deletes itself on close.
class DropdownMenu : public QWidget {
    Q_OBJECT
public:
    DropdownMenu(DropdownBase *owner, int highlighted);

    // The highlighted (focused) row, -1 for none.
    int highlighted() const;
    void setHighlighted(int index);
    QList<QWidget *> items() const { return _items; }
    // The panel's place in the window's coordinates.
    QRect panelGeometry() const { return _panel; }

    // Closes with the choice, or with nothing.
    void finish(std::optional<int> chosen);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<DropdownBase> _owner;
    QList<QWidget *> _items;
    QRect _panel;
    bool _finished = false;
};
