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

// Text in a role of the theme's type scale that follows theme changes. Its colour is read in
// paintEvent like every kit widget's; QLabel itself paints the text (selection, wrapping).
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString &text = {}, LabelStyle style = {}, QWidget *parent = nullptr);

    void setLabelStyle(LabelStyle style);
    const LabelStyle &labelStyle() const { return _style; }
    // What the label paints with in the theme in force.
    TextStyle resolvedStyle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    LabelStyle _style;
};

// For kit widgets built on a stock widget that paints from its QPalette (QLabel, QLineEdit):
// hands it `palette` from inside its paintEvent, just before the stock painting, without the
// second repaint a palette change asks for.
void setPaletteWhilePainting(QWidget *widget, const QPalette &palette);
