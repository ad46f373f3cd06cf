#pragma once

#include "core/ui/modal_overlay.h"
#include "core/theme/styles.h"

#include <qcoro/qcorotask.h>

#include <optional>

// A modal dialog: a rounded surface panel centred over a scrim, kept `inset` away from the
// window's edges, as wide as its content wants within [minWidth, maxWidth].
// The content brings its own padding and closes the dialog with ModalOverlay::of(this)->close(v).
class Dialog : public ModalOverlay {
    Q_OBJECT
public:
    Dialog(QWidget *context, QWidget *content, StyleFn<DialogStyle> style = {});

    DialogStyle dialogStyle() const;

    // Opens `content` over the window of `context` and waits for it to close: the value given
    // to close() when it is a T, nothing otherwise (dismissed, or closed with another type).
    template <typename T>
    static QCoro::Task<std::optional<T>> open(QWidget *context, QWidget *content, bool dismissible = true,
                                              StyleFn<DialogStyle> style = {})
    {
        auto *dialog = new Dialog(context, content, std::move(style));
        dialog->setDismissible(dismissible);
        std::any value = co_await dialog->result();
        if (const T *typed = std::any_cast<T>(&value))
            co_return *typed;
        co_return std::nullopt;
    }

    // A title, a message and two actions: a text button closing with false and a filled one
    // closing with true. Dismissing gives nothing.
    static QCoro::Task<std::optional<bool>> confirm(QWidget *context, QString title, QString body,
                                                    QString cancelLabel, QString confirmLabel);

protected:
    QRect restGeometry(const QRect &area) const override;
    QRect animatedGeometry(const QRect &rest, double progress) const override;
    QColor scrimColor() const override { return dialogStyle().scrim; }
    QColor panelColor() const override { return dialogStyle().background; }
    std::pair<double, double> panelRadii() const override;
    int transitionMs() const override { return dialogStyle().transitionMs; }
    bool fadesPanel() const override { return true; }

private:
    StyleFn<DialogStyle> _style;
};
