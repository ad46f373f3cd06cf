#pragma once

#include "core/ui/filled_button.h"

#include <functional>

class CircularProgressIndicator;

// The primary action of a form. While `loading` it is disabled (presses do nothing, the
// theme's disabled look) and shows a small white spinner instead of its label; if it holds the
// keyboard focus then, it rests instead (the same look, no press) and keeps the focus. It does not
// track the work itself: the caller sets loading before and clears it after.
class LoadingButton : public FilledButton {
    Q_OBJECT
public:
    LoadingButton(const QString &label, std::function<void()> onPressed, bool loading = false,
                  QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return _loading; }
    void setOnPressed(std::function<void()> onPressed) { _onPressed = std::move(onPressed); }
    CircularProgressIndicator *spinner() const { return _spinner; }
    bool labelShown() const { return !_loading; }

    static constexpr int kSpinnerSize = 22;
    static constexpr double kSpinnerStroke = 2.4;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<void()> _onPressed;
    bool _loading = false;
    CircularProgressIndicator *_spinner;
};
