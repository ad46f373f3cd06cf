#pragma once

#include "core/animation/animation.h"
#include "core/theme/styles.h"

#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QAbstractScrollArea;
class RefreshIndicator;

// Pull-to-refresh around a vertically scrolling area. Pulling past the top — with the mouse wheel,
// a touchpad, or by dragging the content down with the left button — brings a disc with a progress
// arc down from the top edge; pulled far enough and let go, it starts the refresh, and the disc
// spins in place until the refresh's task has ended (whatever its outcome). refresh() runs the
// same with the same indicator, for keyboard shortcuts. While a refresh runs, further pulls and
// refresh() do nothing.
//
// A mouse wheel has no "let go": once its pull arms the refresh, it starts; a shorter pull relaxes
// when the wheel rests. A touchpad's pull ends with its gesture.
class PullToRefresh : public QWidget {
    Q_OBJECT
public:
    // Takes `area` as its only content. Its own layout keeps the area filling it.
    explicit PullToRefresh(QAbstractScrollArea *area, QWidget *parent = nullptr, StyleFn<RefreshIndicatorStyle> style = {});
    ~PullToRefresh() override;

    QAbstractScrollArea *area() const { return _area; }

    // The work of a refresh.
    void setOnRefresh(std::function<QCoro::Task<>()> onRefresh);
    // Runs the refresh as a completed pull does.
    void refresh();
    bool isRefreshing() const { return _mode == Mode::refreshing; }

    // The pull so far, 0 to 1 (1: letting go now refreshes); 1 while refreshing.
    double pullProgress() const;
    // Whether the disc shows (pulling, refreshing, or leaving).
    bool indicatorShown() const;
    QWidget *indicator() const;

    RefreshIndicatorStyle indicatorStyle() const;
    void setStyleFn(StyleFn<RefreshIndicatorStyle> style);

    // How much of a pointer's movement becomes pull.
    static constexpr double kResistance = 0.5;
    // A wheel pull that did not arm relaxes after the wheel has rested this long.
    static constexpr int kWheelRestMs = 300;

Q_SIGNALS:
    void refreshStarted();
    void refreshFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class RefreshIndicator;
    enum class Mode { idle, pulling, relaxing, refreshing, leaving };

    bool handleWheel(QEvent *event);
    bool handleMouse(QEvent *event);
    bool atTop() const;
    void setPull(double pull);
    void letGo();
    void relax();
    QCoro::Task<> run();
    void placeIndicator();

    QAbstractScrollArea *_area;
    RefreshIndicator *_indicator;
    StyleFn<RefreshIndicatorStyle> _style;
    std::function<QCoro::Task<>()> _onRefresh;
    Mode _mode = Mode::idle;
    double _pull = 0;          // pixels, after resistance
    bool _dragTracking = false;
    QPointF _dragStart;
    QTimer _wheelRest;
    Animation _settle;         // relaxing: pull back to 0; leaving: the disc shrinks away
    Animation _spin;
};
