#pragma once

#include "core/ui/modal_overlay.h"
#include "core/theme/styles.h"

#include <qcoro/qcorotask.h>

#include <optional>

// A modal bottom sheet: a surface panel with rounded top corners that slides up from the
// bottom edge, as tall as its content (up to the whole window, then it scrolls). Escape, a
// click on the scrim or dragging it down dismisses it with nothing.
class BottomSheet : public ModalOverlay {
    Q_OBJECT
public:
    BottomSheet(QWidget *context, QWidget *content, StyleFn<BottomSheetStyle> style = {});

    BottomSheetStyle sheetStyle() const;

    // Opens `content` as a sheet and waits for the value it is closed with (when it is a T).
    template <typename T>
    static QCoro::Task<std::optional<T>> open(QWidget *context, QWidget *content, StyleFn<BottomSheetStyle> style = {})
    {
        auto *sheet = new BottomSheet(context, content, std::move(style));
        std::any value = co_await sheet->result();
        if (const T *typed = std::any_cast<T>(&value))
            co_return *typed;
        co_return std::nullopt;
    }

protected:
    QRect restGeometry(const QRect &area) const override;
    QRect animatedGeometry(const QRect &rest, double progress) const override;
    QColor scrimColor() const override { return sheetStyle().scrim; }
    QColor panelColor() const override { return sheetStyle().background; }
    std::pair<double, double> panelRadii() const override { return {sheetStyle().radius, 0.0}; }
    int transitionMs() const override { return sheetStyle().transitionMs; }
    bool dragDismisses() const override { return true; }

private:
    StyleFn<BottomSheetStyle> _style;
};
