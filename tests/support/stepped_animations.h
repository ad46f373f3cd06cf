#pragma once

#include "core/animation/animation.h"

#include <QAbstractAnimation>
#include <QCoreApplication>

// Drives every Qt animation by hand while it exists: time stands still until the test moves it
// on with step(), so an animation test checks exact frames, however fast the machine is. The
// kit's animations are switched on meanwhile (and back to how they were afterwards).
class SteppedAnimations : public QAnimationDriver {
public:
    SteppedAnimations() : _wereEnabled(Animation::enabled())
    {
        Animation::setEnabled(true);
        // Qt stops its animation timer, and forgets the wall-clock time it started from, in a
        // queued call after the last animation ends. Left pending, that stale start leaks real
        // time into the first frame here (a slow machine then overshoots the step).
        QCoreApplication::processEvents();
        install();
    }

    ~SteppedAnimations() override
    {
        uninstall();
        Animation::setEnabled(_wereEnabled);
    }

    // Moves the clock on by `ms` and lets every running animation take that frame.
    void step(int ms)
    {
        // Qt registers a started or resumed animation in two queued steps.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        _elapsed += ms;
        advanceAnimation();
    }

    // Since the driver was (last) started, as Qt expects.
    qint64 elapsed() const override { return _elapsed; }

protected:
    void start() override
    {
        _elapsed = 0;
        QAnimationDriver::start();
    }

private:
    bool _wereEnabled;
    qint64 _elapsed = 0;
};
