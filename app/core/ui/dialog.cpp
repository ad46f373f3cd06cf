/*
 * Lays out a modal panel and builds the stock two-button question shown in one. Sizes, radii and
 * colours are read through dialogStyle() at each query, from the style function if one was given
 * and otherwise from the current theme, so no copy is kept here. confirm() builds the content
 * widget and awaits open<bool>(); its buttons close the overlay with a bool, which comes back as
 * the result.
 */
#include "core/ui/dialog.h"

#include "core/theme/theme_scope.h"
#include "core/ui/filled_button.h"
#include "core/ui/label.h"
#include "core/ui/text_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

Dialog::Dialog(QWidget *context, QWidget *content, StyleFn<DialogStyle> style)
    : ModalOverlay(context, content), _style(std::move(style))
{
    // By now the base is built and _style is set, so virtual calls made from here reach this
    // class's overrides; from the base constructor they would not.
    present();
}

DialogStyle Dialog::dialogStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().dialog;
}

QRect Dialog::restGeometry(const QRect &area) const
{
    const DialogStyle st = dialogStyle();
    const QRect available = area.marginsRemoved(st.inset);
    // The lower bound is capped by `upper` too, as qBound() needs min <= max. With minWidth 280,
    // maxWidth 560 and 200 free, both bounds are 200 and so is the width.
    const int upper = qMax(0, qMin(st.maxWidth, available.width()));
    const int width = qBound(qMin(st.minWidth, upper), content()->sizeHint().width(), upper);
    const int height = qMin(contentHeight(width), available.height());
    // The + 1 makes up for QRect::center() rounding down: in 100 free pixels from 0 the centre is
    // 49, and a panel 40 wide starts at 49 - 20 + 1 = 30, leaving 30 on both sides.
    return QRect(available.center().x() - width / 2 + 1, available.center().y() - height / 2 + 1, width, height);
}

QRect Dialog::animatedGeometry(const QRect &rest, double progress) const
{
    // A short rise while it fades in.
    return rest.translated(0, qRound((1 - progress) * 24));
}

std::pair<double, double> Dialog::panelRadii() const
{
    const double r = dialogStyle().radius;
    return {r, r};
}

QCoro::Task<std::optional<bool>> Dialog::confirm(QWidget *context, QString title, QString body, QString cancelLabel,
                                                 QString confirmLabel)
{
    auto *content = new QWidget;
    ModalOverlay::setTitle(content, title);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);
    auto *heading = new Label(title, LabelStyle{TextRole::titleLarge}, content);
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addSpacing(16);
    auto *message = new Label(body, LabelStyle{TextRole::bodyMedium, [](const AppTheme &t) { return t.palette.textSecondary; }},
                              content);
    message->setWordWrap(true);
    column->addWidget(message);
    column->addSpacing(24);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = new TextButton(cancelLabel, content);
    auto *accept = new FilledButton(confirmLabel, content, [](const AppTheme &t) {
        ButtonStyle st = t.filledButton;
        st.height = 40;
        st.font = t.text.labelLarge.font;
        return st;
    });
    actions->addWidget(cancel);
    actions->addWidget(accept);
    column->addLayout(actions);
    // The overlay is looked up at the click, since it does not exist yet while the content is
    // being built.
    QObject::connect(cancel, &TextButton::clicked, content, [content] {
        if (auto *overlay = ModalOverlay::of(content))
            overlay->close(false);
    });
    QObject::connect(accept, &FilledButton::clicked, content, [content] {
        if (auto *overlay = ModalOverlay::of(content))
            overlay->close(true);
    });
    co_return co_await open<bool>(context, content);
}
