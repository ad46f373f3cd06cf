#pragma once

#include "core/animation/animation.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <any>
#include <coroutine>
#include <vector>

class ModalOverlay;
class ScrollArea;

// Awaiting an overlay: co_await overlay->result() gives the value it was closed with, or an
// empty std::any when it was dismissed (Escape, a click on the scrim, destroyed with its window).
// The awaiting coroutine is resumed from the event loop, never inside the close call.
class ModalResult {
public:
    explicit ModalResult(ModalOverlay *overlay);
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    std::any await_resume() { return std::move(_value); }

private:
    friend class ModalOverlay;
    QPointer<ModalOverlay> _overlay;
    mutable std::any _value;  // filled by await_ready() when the overlay has already closed
};

// The common ground of dialogs and bottom sheets: a scrim over the whole window of the
// context widget, a rounded surface panel holding the content (scrolling when too tall), a
// focus trap (Tab cycles inside the panel, the focus returns where it was afterwards), and one
// result. It deletes itself after closing. To assistive technology it is a modal dialog named by
// its content's title.
//
// While it comes and goes, the panel's widgets stay put and hidden: the overlay paints a picture
// of the panel, taken once, where the transition has it (and faded, for dialogs), so a frame is
// one repaint and nothing is laid out. Meanwhile the overlay itself holds the focus (a hidden
// widget cannot); the content's focus target (focusWhenShown) gets it when the panel has arrived.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    ~ModalOverlay() override;

    ModalResult result() { return ModalResult(this); }
    // Closes with `value`; later calls do nothing.
    void close(std::any value);
    // Closes with nothing.
    void dismiss();
    bool isClosed() const { return _closed; }

    // Whether Escape and a click on the scrim close it (with nothing). Default true.
    void setDismissible(bool dismissible) { _dismissible = dismissible; }
    bool isDismissible() const { return _dismissible; }

    QWidget *panel() const;
    QWidget *content() const { return _content; }
    // The overlay that holds `inside`, for content that closes its own dialog.
    static ModalOverlay *of(QWidget *inside);

    // Names the control inside `target`'s content that takes the keyboard focus when the content's
    // current view shows: a form's first field, a result's first button. Content calls it each time
    // it builds a view, before or after the overlay presents it. While the panel is on its way the
    // overlay keeps the target and focuses it on arrival; a panel at rest focuses it at once. A
    // view that names none gets its first control in Tab order.
    static void focusWhenShown(QWidget *target);
    // The control that gets the focus when the panel shows (nullptr: the first in Tab order).
    QWidget *focusTarget() const { return _focusTarget; }
    // Names the dialog that holds `content` (now, or once presented) by its title, for screen
    // readers: content whose view changes its heading calls it again. Without one, the dialog
    // takes the content's accessible name.
    static void setTitle(QWidget *content, const QString &title);

Q_SIGNALS:
    void closed();

protected:
    // Takes ownership of `content`; call present() at the end of the subclass constructor.
    ModalOverlay(QWidget *context, QWidget *content);
    void present();

    // Where the panel rests in an overlay covering `area`.
    virtual QRect restGeometry(const QRect &area) const = 0;
    // The panel at `progress` of its entrance (0 hidden, 1 at rest).
    virtual QRect animatedGeometry(const QRect &rest, double progress) const { Q_UNUSED(progress); return rest; }
    virtual QColor scrimColor() const = 0;
    virtual QColor panelColor() const = 0;
    // Corner radii of the panel: top-left/right, bottom-left/right.
    virtual std::pair<double, double> panelRadii() const = 0;
    virtual int transitionMs() const = 0;
    // Whether the panel fades in and out with the scrim (dialogs) or only moves (sheets).
    virtual bool fadesPanel() const { return false; }
    // Whether dragging the panel down dismisses it (sheets).
    virtual bool dragDismisses() const { return false; }
    // Height the content needs at `width`.
    int contentHeight(int width) const;
    // An extra downward shift of the panel (a drag in progress).
    void setDragOffset(int offset);
    int dragOffset() const { return _drag; }
    // Puts the panel where it rests (its picture moves while it comes and goes).
    void relayout();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Panel;
    friend class Panel;
    friend class ModalResult;
    void finish(std::any value);
    // The focus target when it can take the focus, else the first control in Tab order.
    void focusContent();
    void focusFirst();
    // Swaps the panel for its picture, for a transition.
    void beginMove();
    // The transition has ended: the panel itself again, or the overlay goes.
    void settle();

    QWidget *_window = nullptr;
    Panel *_panel = nullptr;
    ScrollArea *_scroll = nullptr;
    QWidget *_content = nullptr;
    QPointer<QWidget> _previousFocus;
    QPointer<QWidget> _focusTarget;
    bool _dismissible = true;
    bool _closed = false;
    std::any _result;
    int _drag = 0;
    Animation _transition{this};
    QPixmap _picture;  // of the panel, while it moves
    std::vector<std::pair<ModalResult *, std::coroutine_handle<>>> _waiters;
};
