/*
 * Shows queued messages on a surface one at a time, sliding each bar up from the bottom edge and
 * down again. showNext brings a bar in; the timer or the bar's dismissRequested leads to
 * hideCurrent, and when that slide ends removeBar clears the way for showNext. _bar and _leaving
 * hold the state: no bar, one arriving or resting, or one on its way out. An event filter on the
 * surface keeps the bar in place and on top.
 */
#include "core/ui/message_bar_host.h"

#include "core/theme/theme_scope.h"
#include "core/ui/message_bar.h"

#include <QEvent>
#include <QWidget>

MessageBarHost::MessageBarHost(QWidget *surface) : QObject(surface), _surface(surface), _slide(surface)
{
    setObjectName(QStringLiteral("messageBarHost"));
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &MessageBarHost::hideCurrent);
    surface->installEventFilter(this);
}

MessageBarHost *MessageBarHost::install(QWidget *surface)
{
    // A host is a direct child of its surface, so this search keeps a second install from adding
    // another.
    if (auto *existing = surface->findChild<MessageBarHost *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new MessageBarHost(surface);
}

MessageBarHost *MessageBarHost::of(QWidget *widget)
{
    if (!widget)
        return nullptr;
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *host = w->findChild<MessageBarHost *>(QString(), Qt::FindDirectChildrenOnly))
            return host;
    }
    return install(widget->window());
}

QWidget *MessageBarHost::surface() const
{
    return _surface;
}

QString MessageBarHost::currentText() const
{
    return _bar ? _bar->text() : QString();
}

void MessageBarHost::showReplacing(const QString &text)
{
    // Every bar of the window gives way, not only this surface's: one the window itself still
    // shows (say a confirmation from before a sign-out) would sit under the new one.
    const auto hosts = _surface->window()->findChildren<MessageBarHost *>();
    for (MessageBarHost *host : hosts) {
        // Emptied first, because hideCurrent ends in showNext, which would bring up an old
        // message.
        host->_queue.clear();
        host->hideCurrent();
    }
    // Here the new bar follows once the leaving one has gone.
    _queue.append(text);
    // While a bar is leaving, the end of its slide calls showNext; with no bar, nothing else
    // would.
    if (!_bar)
        showNext();
}

void MessageBarHost::enqueue(const QString &text)
{
    _queue.append(text);
    if (!_bar)
        showNext();
}

void MessageBarHost::clear()
{
    _queue.clear();
    // Timer and slide stop before the bar goes, so neither acts on it afterwards.
    _timer.stop();
    _slide.stop();
    removeBar();
}

void MessageBarHost::hideCurrent()
{
    // A second call, say Escape during the way out, must not start that slide again.
    if (!_bar || _leaving)
        return;
    _leaving = true;
    _timer.stop();
    const MessageBarStyle st = _bar->barStyle();
    // Starts from the slide's present value, so a bar dismissed on its way up turns round there
    // instead of jumping to its resting place first.
    _slide.start(
        [this] {
            if (_slide.animating()) {
                step();
                return;
            }
            removeBar();
            showNext();
        },
        _slide.value(1.0), 0.0, st.transitionMs, easing::standard());
    place();
}

void MessageBarHost::removeBar()
{
    if (_bar) {
        // Hiding can change the held state and emit heldChanged, which must no longer reach the
        // host.
        _bar->disconnect(this);
        _bar->hide();
        // Deferred, so that any of the bar's own code still on the call stack can return first.
        _bar->deleteLater();
    }
    _bar = nullptr;
    _leaving = false;
}

void MessageBarHost::showNext()
{
    if (_bar || _queue.isEmpty())
        return;
    const QString text = _queue.takeFirst();
    _bar = new MessageBar(text, _surface);
    connect(_bar, &MessageBar::heldChanged, this, &MessageBarHost::barHeldChanged);
    connect(_bar, &MessageBar::dismissRequested, this, &MessageBarHost::hideCurrent);
    // Showing it announces it: Qt's AT-SPI bridge passes on the "showing" state of an object of
    // the alert role (it drops the alert event itself).
    _bar->show();
    _bar->raise();
    const MessageBarStyle st = _bar->barStyle();
    // The value runs from 0, out of view, to 1, at rest. The closing place() cuts the widget back
    // to the height of its box.
    _slide.start(
        [this] {
            if (_slide.animating())
                step();
            else
                place();
        },
        0.0, 1.0, st.transitionMs, easing::standard());
    place();
    // A bar that is held already gets its time from barHeldChanged once it is let go.
    if (!_bar->isHeld())
        _timer.start(st.durationMs);
    Q_EMIT barShown(text);
}

void MessageBarHost::barHeldChanged(bool held)
{
    if (!_bar || _leaving)
        return;
    // Letting go starts the full time afresh: with 4000 ms, a bar held after 3000 gets another
    // 4000. A timer already running is left alone.
    if (held)
        _timer.stop();
    else if (!_timer.isActive())
        _timer.start(_bar->barStyle().durationMs);
}

void MessageBarHost::place()
{
    if (!_bar)
        return;
    const MessageBarStyle st = _bar->barStyle();
    const int available = qMax(0, _surface->width() - 2 * st.margin);
    const int width = _bar->preferredWidth(available);
    const int height = _bar->heightForWidth(width);
    const int restY = _surface->height() - st.margin - height;
    // Surface 600 high, margin 16, box 48: the bar rests at 536 and travels 64. While sliding the
    // widget is 64 high and reaches the surface's edge, so a box drawn 64 down is out of sight.
    _travel = _surface->height() - restY;
    const bool sliding = _slide.animating();
    _bar->setGeometry((_surface->width() - width) / 2, restY, width, sliding ? _travel : height);
    step();
}

void MessageBarHost::step()
{
    if (!_bar)
        return;
    const double shown = _slide.value(_leaving ? 0.0 : 1.0);
    // With a travel of 64 and a quarter shown, the box is drawn 48 below its resting place.
    _bar->setSlide(qRound(_travel * (1.0 - shown)));
}

bool MessageBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _surface && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    // A new child is stacked above the bar. The raise is queued so that it runs after the child
    // has been added.
    if (watched == _surface && event->type() == QEvent::ChildAdded && _bar)
        QMetaObject::invokeMethod(this, [bar = _bar] { if (bar) bar->raise(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}
