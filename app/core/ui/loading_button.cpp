#include "core/ui/loading_button.h"

#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"

LoadingButton::LoadingButton(const QString &label, std::function<void()> onPressed, bool loading, QWidget *parent)
    : FilledButton(label, parent), _onPressed(std::move(onPressed))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _spinner = new CircularProgressIndicator(this);
    _spinner->setIndicatorSize(kSpinnerSize);
    _spinner->setStrokeWidth(kSpinnerStroke);
    _spinner->setStyleFn([](const AppTheme &theme) {
        ProgressStyle style = theme.progress;
        style.color = theme.onBrandFill;
        return style;
    });
    _spinner->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A click queued before loading started must not run the action again.
        if (!_loading && _onPressed)
            _onPressed();
    });
    setLoading(loading);
}

void LoadingButton::setLoading(bool loading)
{
    _loading = loading;
    // Pressed from the keyboard, it keeps the focus while it works: disabled, it would hand the
    // focus on through the form's other controls, each announced to a screen reader on its way.
    const bool keepsFocus = loading && hasFocus();
    setResting(keepsFocus);
    setEnabled(!loading || keepsFocus);
    setLabelShown(!loading);
    _spinner->setVisible(loading);
}

void LoadingButton::resizeEvent(QResizeEvent *event)
{
    FilledButton::resizeEvent(event);
    _spinner->move((width() - kSpinnerSize) / 2, (height() - kSpinnerSize) / 2);
}
