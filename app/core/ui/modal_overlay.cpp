/*
 * Runs one modal layer over a window from its entrance to its result. present() remembers the
 * focus, shows the overlay and starts the transition; settle() then brings back the real panel or,
 * once _closed is set, hides and deletes the overlay. close() and dismiss() both go through
 * finish(), which stores the result, queues the waiting coroutines and plays the transition back
 * to 0. _picture decides who draws the panel: while it is set the overlay paints it, otherwise the
 * Panel paints itself. Focus targets and titles given before there is an overlay wait as
 * properties on the content's top widget.
 */
#include "core/ui/modal_overlay.h"

#include "core/theme/theme_scope.h"
#include "core/ui/accessible_factory.h"
#include "core/ui/scroll_area.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Where content keeps what it names before an overlay has adopted it.
constexpr char kPendingFocusTarget[] = "merovanePendingFocusTarget";
constexpr char kPendingTitle[] = "merovanePendingTitle";

// The widget at the top of `w`'s parents: content not yet in an overlay.
QWidget *topOf(QWidget *w)
{
    while (w->parentWidget())
        w = w->parentWidget();
    return w;
}

// A modal dialog named by its content's title. The overlay covers the window, but it is what holds
// the focus while the panel comes, so a screen reader names the dialog as soon as it opens.
class OverlayAccessible : public QAccessibleWidget {
public:
    explicit OverlayAccessible(QWidget *overlay) : QAccessibleWidget(overlay, QAccessible::Dialog) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = true;
        return s;
    }
};

QAccessibleInterface *overlayFactory(const QString &, QObject *object)
{
    // Null tells Qt that this factory does not serve the object.
    if (auto *overlay = qobject_cast<ModalOverlay *>(object))
        return new OverlayAccessible(overlay);
    return nullptr;
}

// Queues the resume on the application object rather than on the overlay, so a coroutine still
// wakes after its overlay has been deleted. Without an application there is no event loop to post
// to, and it resumes at once.
void resumeLater(std::coroutine_handle<> handle)
{
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    else
        handle.resume();
}

// Walks the outline clockwise from the left edge; a negative sweep in arcTo() is clockwise, and an
// arc's box is twice its radius wide. On a rect 300 wide with a top radius of 28, the top line
// runs from x 28 to 272. A radius of 0 leaves its corners square.
QPainterPath roundedPath(const QRectF &r, double top, double bottom)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top() + top);
    path.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
    path.lineTo(r.right() - top, r.top());
    path.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottom);
    path.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    path.lineTo(r.left() + bottom, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    path.closeSubpath();
    return path;
}

// isVisibleTo() asks about hiding between `w` and `within` only, so the answer does not depend on
// the panel itself being shown. A widget with a focus proxy is passed over because it would hand
// the focus to another widget.
bool takesTabFocus(QWidget *w, QWidget *within)
{
    return within->isAncestorOf(w) && w->isVisibleTo(within) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
        && !w->focusProxy();
}

} // namespace

class ModalOverlay::Panel : public QWidget {
public:
    explicit Panel(ModalOverlay *overlay) : QWidget(overlay), _overlay(overlay) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto [top, bottom] = _overlay->panelRadii();
        p.fillPath(roundedPath(QRectF(rect()), top, bottom), _overlay->panelColor());
    }

    // Tab and Shift+Tab cycle among the panel's controls only.
    bool focusNextPrevChild(bool next) override
    {
        // The focus chain is a ring through the whole window, so the walk skips what lies outside
        // the panel and ends back at its start. A sole control is met again there and keeps the
        // focus.
        QWidget *start = QApplication::focusWidget();
        if (!start || !isAncestorOf(start))
            start = this;
        QWidget *w = start;
        do {
            w = next ? w->nextInFocusChain() : w->previousInFocusChain();
            if (takesTabFocus(w, this)) {
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        } while (w != start);
        // True even when nothing was found: false would leave the Tab key unhandled and pass it on
        // to the parent.
        return true;
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        // Global, because the panel moves under the pointer during a drag and a local position
        // would shift with it.
        _pressY = event->globalPosition().y();
        _dragging = _overlay->dragDismisses() && !_overlay->isClosed();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (_dragging)
            _overlay->setDragOffset(qMax(0, qRound(event->globalPosition().y() - _pressY)));
    }

    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (!_dragging)
            return;
        _dragging = false;
        // A panel 300 high is dismissed from an offset of 101; at 100 it springs back to its
        // resting place.
        if (_overlay->dragOffset() > height() / 3)
            _overlay->dismiss();
        else
            _overlay->setDragOffset(0);
    }

private:
    ModalOverlay *_overlay;
    double _pressY = 0;
    bool _dragging = false;
};

ModalResult::ModalResult(ModalOverlay *overlay) : _overlay(overlay) {}

bool ModalResult::await_ready() const noexcept
{
    // The overlay is already destroyed: do not suspend, and give the empty value.
    if (!_overlay)
        return true;
    if (_overlay->_closed) {
        _value = _overlay->_result;
        return true;
    }
    return false;
}

void ModalResult::await_suspend(std::coroutine_handle<> handle)
{
    // The pointer stays good while the coroutine is suspended, since the awaiter lives in its
    // frame; finish() writes the value through it.
    _overlay->_waiters.emplace_back(this, handle);
}

ModalOverlay::ModalOverlay(QWidget *context, QWidget *content)
    : QWidget(context->window()), _window(context->window()), _content(content)
{
    installAccessibleFactory(overlayFactory);
    // Both properties are read from `content` itself, so they are found when it was the topmost
    // parent at the time they were set. Clearing them keeps an old title or target from reaching a
    // later overlay.
    const QVariant title = content->property(kPendingTitle);
    setAccessibleName(title.isValid() ? title.toString() : content->accessibleName());
    const QVariant target = content->property(kPendingFocusTarget);
    if (target.isValid())
        _focusTarget = target.value<QPointer<QWidget>>();
    content->setProperty(kPendingTitle, QVariant());
    content->setProperty(kPendingFocusTarget, QVariant());
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    _panel = new Panel(this);
    auto *layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel is as tall as the content's height for its width (panelHeight); the scroll area
    // must not also honour the minimum heights that word-wrapped texts claim at a narrow width,
    // or a scroll bar shows in a modal that fits.
    QSizePolicy policy = content->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Ignored);
    content->setSizePolicy(policy);
    _scroll = new ScrollArea(_panel);
    _scroll->setContent(content);
    layout->addWidget(_scroll);
    followTheme(this);
    followTheme(_panel);
}

ModalOverlay::~ModalOverlay()
{
    // Destroyed without being closed, for instance with its window: the waiters still resume, with
    // the empty value they started with. Setting _closed first makes a late finish() do nothing.
    if (!_closed) {
        _closed = true;
        for (auto &[waiter, handle] : _waiters)
            resumeLater(handle);
        _waiters.clear();
    }
}

QWidget *ModalOverlay::panel() const
{
    return _panel;
}

ModalOverlay *ModalOverlay::of(QWidget *inside)
{
    for (QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *overlay = qobject_cast<ModalOverlay *>(w))
            return overlay;
    }
    return nullptr;
}

void ModalOverlay::focusWhenShown(QWidget *target)
{
    if (!target)
        return;
    if (ModalOverlay *overlay = of(target)) {
        overlay->_focusTarget = target;
        // On its way the panel is hidden: settle() gives the focus.
        if (!overlay->_closed && overlay->_panel->isVisible())
            overlay->focusContent();
        return;
    }
    // A QPointer, so a target deleted before the overlay is built reads as null instead of
    // dangling.
    topOf(target)->setProperty(kPendingFocusTarget, QVariant::fromValue(QPointer<QWidget>(target)));
}

void ModalOverlay::setTitle(QWidget *content, const QString &title)
{
    // The dialog alone carries the name: a named container inside it would be read out again.
    if (ModalOverlay *overlay = of(content))
        overlay->setAccessibleName(title);
    else
        topOf(content)->setProperty(kPendingTitle, title);
}

void ModalOverlay::present()
{
    _window->installEventFilter(this);
    _content->installEventFilter(this);
    // Must be read before setFocus() below, or the overlay would remember itself and have nowhere
    // to return the focus.
    _previousFocus = QApplication::focusWidget();
    setGeometry(_window->rect());
    show();
    raise();
    relayout();
    // The overlay holds the keyboard (Escape) until the content can take it.
    setFocus(Qt::PopupFocusReason);
    // Needs the geometry that relayout() has just set, since the picture is taken at the panel's
    // size.
    beginMove();
    _transition.start(
        [this] {
            if (_transition.animating())
                update();
            else
                settle();
        },
        0.0, 1.0, transitionMs(), easing::standard());
}

void ModalOverlay::beginMove()
{
    // A hidden panel means that a transition is still running, as when closing during the
    // entrance; the picture already taken is kept and used on the way out. Without animation the
    // real panel simply stays.
    if (!Animation::enabled() || transitionMs() <= 0 || !_panel->isVisible())
        return;
    // Without the window background: outside its rounded corners the panel stays see-through.
    const double ratio = devicePixelRatioF();
    // Sized in device pixels: at a ratio of 2, a 400 by 300 panel gives an 800 by 600 pixmap that
    // still draws at 400 by 300.
    QPixmap picture(_panel->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    _panel->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    _picture = picture;
    _panel->hide();
}

void ModalOverlay::settle()
{
    // Dropped first in both cases, so that the picture and the real panel are not drawn together.
    _picture = QPixmap();
    if (_closed) {
        hide();
        deleteLater();
        return;
    }
    if (!_panel->isVisible()) {
        _panel->show();
        relayout();
    }
    focusContent();
    update();
}

void ModalOverlay::focusContent()
{
    // Follows proxies to the widget that really takes the focus, as takesTabFocus() refuses one
    // that has a proxy. A target that is gone, hidden or disabled falls through to the first
    // control.
    if (QWidget *target = _focusTarget) {
        while (target->focusProxy())
            target = target->focusProxy();
        if (takesTabFocus(target, _panel)) {
            target->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    focusFirst();
}

void ModalOverlay::focusFirst()
{
    QWidget *w = _panel;
    do {
        w = w->nextInFocusChain();
        if (takesTabFocus(w, _panel)) {
            w->setFocus(Qt::PopupFocusReason);
            return;
        }
    } while (w != _panel);
    // Nothing in the panel can take the focus, so the overlay keeps it and Escape still arrives
    // here.
    setFocus(Qt::PopupFocusReason);
}

void ModalOverlay::close(std::any value)
{
    finish(std::move(value));
}

void ModalOverlay::dismiss()
{
    finish(std::any());
}

void ModalOverlay::finish(std::any value)
{
    if (_closed)
        return;
    // Set before anything else runs, so a close() or dismiss() made from a focus change or a
    // closed() handler returns at once and the first result stands.
    _closed = true;
    _result = std::move(value);
    for (auto &[waiter, handle] : _waiters) {
        // Every waiter gets its own copy; _result stays for a later co_await, which await_ready()
        // answers without suspending.
        waiter->_value = _result;
        resumeLater(handle);
    }
    _waiters.clear();
    // From here clicks pass through to the page while the overlay is still fading or sliding out.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Given back before beginMove() hides the panel. When the old widget is gone or hidden, the
    // focus is at least taken off the controls that are about to vanish.
    if (_previousFocus && _previousFocus->isVisible())
        _previousFocus->setFocus(Qt::PopupFocusReason);
    else if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    Q_EMIT closed();

    beginMove();
    // Starts from wherever the entrance had got to: closed at 0.4, it runs from 0.4 to 0 without a
    // jump.
    _transition.start(
        [this] {
            if (_transition.animating())
                update();
            else
                settle();
        },
        _transition.value(1.0), 0.0, transitionMs(), easing::standard());
}

int ModalOverlay::contentHeight(int width) const
{
    // Either call may give -1 for "no preference"; the minimum size hint, or 0, then stands in.
    // The content's own minimum and maximum heights have the last word.
    int height = _content->hasHeightForWidth() ? _content->heightForWidth(width) : _content->sizeHint().height();
    if (height < 0)
        height = qMax(0, _content->minimumSizeHint().height());
    return qBound(_content->minimumHeight(), height, _content->maximumHeight());
}

void ModalOverlay::setDragOffset(int offset)
{
    _drag = offset;
    relayout();
}

void ModalOverlay::relayout()
{
    if (geometry() != _window->rect())
        setGeometry(_window->rect());
    // The widget is placed at progress 1 even during a transition; what moves then is the picture
    // in paintEvent().
    _panel->setGeometry(animatedGeometry(restGeometry(rect()), 1.0).translated(0, _drag));
    update();
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    // With no transition running, the value is the end state: 1 while open, 0 once closed. A scrim
    // of alpha 0.5 is painted at 0.2 when progress is 0.4.
    const double progress = _transition.value(_closed ? 0.0 : 1.0);
    QColor scrim = scrimColor();
    scrim.setAlphaF(scrim.alphaF() * progress);
    QPainter p(this);
    p.fillRect(rect(), scrim);
    if (_picture.isNull())
        return;
    // _drag is kept on dismissal, so a panel dragged down leaves from where it was let go.
    const QRect at = animatedGeometry(restGeometry(rect()), progress).translated(0, _drag);
    if (fadesPanel())
        p.setOpacity(progress);
    p.drawPixmap(at.topLeft(), _picture);
}

void ModalOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // The hidden panel keeps its resting geometry, so a press there does not dismiss during the
    // entrance either.
    if (_dismissible && !_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

bool ModalOverlay::focusNextPrevChild(bool next)
{
    // Tab waits while the panel is on its way: the focus must not leave for the page behind.
    if (!_panel->isVisible())
        return true;
    return QWidget::focusNextPrevChild(next);
}

void ModalOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (_dismissible)
            dismiss();
        // Accepted even when not dismissible, so Escape does not travel on to the window behind.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the event before its receiver does. Queuing lets the window or content finish
    // handling it first, and the call is dropped if the overlay is destroyed meanwhile.
    if ((watched == _window && event->type() == QEvent::Resize)
        || (watched == _content && event->type() == QEvent::LayoutRequest))
        QMetaObject::invokeMethod(this, [this] { relayout(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}
