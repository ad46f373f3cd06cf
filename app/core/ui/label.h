#pragma once

#include "core/theme/app_theme.h"
#include "core/theme/styles.h"

#include <QLabel>

#include <optional>

// How a Label looks: a role of the type scale, optionally recoloured or reweighted.
struct LabelStyle {
    TextRole role = TextRole::bodyMedium;
    std::function<QColor(const AppTheme &)> color{};  // empty: the role's colour
    std::optional<int> weight{};
    std::optional<int> pixelSize{};

    // Secondary text (subtitles, hints, explanations) in the palette's textSecondary colour.
    static LabelStyle secondary(TextRole role = TextRole::bodyMedium);
};

// Text in a role of the theme's type scale that follows theme changes.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString &text = {}, LabelStyle style = {}, QWidget *parent = nullptr);

    void setLabelStyle(LabelStyle style);
    const LabelStyle &labelStyle() const { return _style; }
    // What the label paints with in the theme in force.
    TextStyle resolvedStyle() const;

private:
    void applyTheme();

    LabelStyle _style;
};
