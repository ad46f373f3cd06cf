/*
 * Builds complete light and dark themes and the frames between them. _build() starts from
 * shapes(), which fills in fonts, sizes and radii, then sets brightness, palette, scheme and the
 * two fixed fills, and last runs colour(), which derives the control colours from those inputs.
 * lerp() relies on the same split: it copies the target theme, blends the inputs and runs colour()
 * again. A new derived colour therefore belongs in colour(), while a new input must be set in
 * _build() and blended in lerp(). qpalette() reads the result, so colour() must have run before
 * it.
 */
#include "core/theme/app_theme.h"

#include "core/theme/fonts.h"

namespace {

constexpr uint32_t kSeed = 0xFF4F5BD5;

// Scales the alpha the colour already has instead of replacing it: an opaque colour at 0.38 ends
// at 0.38, a half-transparent one at 0.19.
QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

TextStyle jakarta(int px, int weight, double spacing)
{
    return {fonts::font(fonts::plusJakartaSans, px, weight, spacing), QColor()};
}

TextStyle sora(int px, int weight)
{
    return {fonts::font(fonts::sora, px, weight), QColor()};
}

// The Material type scale in Plus Jakarta Sans (sizes, weights and tracking kept), with Sora for
// the three large headings the screens use. Colours come later, from colour().
TextTheme textTheme()
{
    TextTheme t;
    t.displayLarge = jakarta(57, 400, -0.25);
    t.displayMedium = jakarta(45, 400, 0);
    t.displaySmall = sora(30, 700);
    t.headlineLarge = jakarta(32, 400, 0);
    t.headlineMedium = jakarta(28, 400, 0);
    t.headlineSmall = sora(24, 700);
    t.titleLarge = sora(20, 600);
    t.titleMedium = jakarta(16, 500, 0.15);
    t.titleSmall = jakarta(14, 500, 0.1);
    t.bodyLarge = jakarta(16, 400, 0.5);
    t.bodyMedium = jakarta(14, 400, 0.25);
    t.bodySmall = jakarta(12, 400, 0.4);
    t.labelLarge = jakarta(14, 500, 0.1);
    t.labelMedium = jakarta(12, 500, 0.5);
    t.labelSmall = jakarta(11, 500, 0.5);
    return t;
}

// The roles colour() walks through to set the text colour. A role of the type scale left out here
// would keep the invalid QColor that jakarta() and sora() give it.
constexpr TextRole kTextRoles[] = {
    TextRole::displayLarge, TextRole::displayMedium, TextRole::displaySmall,
    TextRole::headlineLarge, TextRole::headlineMedium, TextRole::headlineSmall,
    TextRole::titleLarge, TextRole::titleMedium, TextRole::titleSmall,
    TextRole::bodyLarge, TextRole::bodyMedium, TextRole::bodySmall,
    TextRole::labelLarge, TextRole::labelMedium, TextRole::labelSmall,
};

// Fonts, sizes and shapes: the same in every theme, built once per theme (fonts are looked up).
AppTheme shapes()
{
    AppTheme t;
    t.text = textTheme();
    // The styles below receive copies of the type scale, so recolouring t.text later does not
    // reach them; colour() sets the colour of each copy separately.
    t.dialog.title = t.text.titleLarge;
    t.topBar.title = t.text.titleLarge;

    TextFieldStyle &f = t.textField;
    f.border.width = 1;
    f.focusedBorder.width = 1.6;
    f.errorBorder.width = 1;
    f.focusedErrorBorder.width = 1.6;
    f.disabledBorder.width = 1;
    f.text = t.text.bodyLarge;
    f.hint = t.text.bodyLarge;
    f.error = t.text.bodySmall;

    ButtonStyle &filled = t.filledButton;
    filled.radius = 12;
    filled.font = fonts::font(fonts::plusJakartaSans, 16, 600);
    filled.height = 48;

    ButtonStyle &outlined = t.outlinedButton;
    // Copied once the filled button is complete, so the height of 48 carries over; the radius,
    // outline and font are then replaced.
    outlined = filled;
    // Material's outlined button is a stadium; the filled one keeps the brand's 12.
    outlined.radius = kFullyRounded;
    outlined.outline.width = 1;
    outlined.disabledOutline.width = 1;
    outlined.font = t.text.labelLarge.font;

    ButtonStyle &text = t.textButton;
    // Copied from the finished outlined button, which is where its labelLarge font comes from.
    text = outlined;
    // colour() assigns no outline to the text button, so this transparent, zero-width one stays in
    // every theme.
    text.outline = text.disabledOutline = {Qt::transparent, 0};
    text.radius = kFullyRounded;
    text.height = 40;
    text.minWidth = 48;
    text.paddingX = 12;

    t.messageBar.text = t.text.bodyMedium;
    t.dropdown.text = t.text.titleMedium;
    t.menu.item = t.text.bodyLarge;
    return t;
}

// Every colour, derived from the five inputs the theme holds (brightness, palette, scheme,
// input fill, the colour on filled buttons). Cheap: a transition runs it on every frame.
void colour(AppTheme &t)
{
    const AppPalette &p = t.palette;
    // These four roles of the generated scheme give way to the palette, so that code reading
    // either source gets the same colour. It has to happen before the t.color() calls below: the
    // handle of a disabled switch that is on, for one, reads `surface` and so gets the page
    // background.
    t.scheme.primary = p.primary.rgba();
    t.scheme.surface = p.background.rgba();
    t.scheme.error = p.danger.rgba();
    t.scheme.onSurface = p.textPrimary.rgba();

    for (TextRole role : kTextRoles)
        t.text[role].color = p.textPrimary;
    const QColor onSurface = p.textPrimary;
    const QColor scrim = t.color(&material::ColorScheme::scrim);

    t.pageBackground = p.background;
    t.topBar.background = p.background;
    t.topBar.foreground = p.textPrimary;
    t.topBar.title.color = p.textPrimary;
    t.card.background = p.surface;
    t.dialog.background = p.surface;
    // A fixed black at alpha 138 of 255, about 54 %, whatever the scheme says; the bottom sheet
    // takes the scheme's own scrim at 0.32 of its alpha.
    t.dialog.scrim = QColor(0, 0, 0, 138);
    t.dialog.title.color = p.textPrimary;
    t.bottomSheet.background = p.surface;
    t.bottomSheet.scrim = withAlpha(scrim, 0.32);
    t.divider.color = p.border;
    t.icon.color = p.textSecondary;

    TextFieldStyle &f = t.textField;
    f.fill = t.inputFill;
    f.border.color = p.border;
    f.focusedBorder.color = p.primary;
    f.errorBorder.color = p.danger;
    f.focusedErrorBorder.color = p.danger;
    f.disabledBorder.color = withAlpha(onSurface, 0.12);
    f.text.color = p.textPrimary;
    f.hint.color = p.textSecondary;
    f.error.color = p.danger;
    f.icon = p.textSecondary;
    f.selection = withAlpha(p.primary, 0.35);

    ButtonStyle &filled = t.filledButton;
    filled.background = p.primary;
    filled.foreground = t.onFilledButton;
    // Disabled (also while a LoadingButton is busy): the brand colour faded, so the white
    // spinner stays readable and the button keeps its place in the form's hierarchy.
    filled.disabledBackground = withAlpha(p.primary, 0.55);
    filled.disabledForeground = withAlpha(t.onFilledButton, 0.75);
    filled.stateLayer = t.onFilledButton;
    filled.focusRing = p.textPrimary;

    ButtonStyle &outlined = t.outlinedButton;
    outlined.background = Qt::transparent;
    outlined.foreground = p.primary;
    outlined.disabledBackground = Qt::transparent;
    outlined.disabledForeground = withAlpha(onSurface, 0.38);
    outlined.outline.color = t.color(&material::ColorScheme::outline);
    outlined.disabledOutline.color = withAlpha(onSurface, 0.12);
    outlined.stateLayer = p.primary;
    outlined.focusRing = p.primary;

    // Reads the outlined button's colours, so this block must stay below the one that sets them.
    ButtonStyle &text = t.textButton;
    text.background = outlined.background;
    text.foreground = outlined.foreground;
    text.disabledBackground = outlined.disabledBackground;
    text.disabledForeground = outlined.disabledForeground;
    text.stateLayer = outlined.stateLayer;
    text.focusRing = outlined.focusRing;

    // Taken from the seed and not from the palette's primary, which is the lighter 0xFF8F98FF in
    // the dark theme; the mark therefore also holds still during a transition.
    t.brandMark = QColor::fromRgba(kSeed);
    t.onBrandFill = QColor(Qt::white);

    t.iconButton.color = p.textSecondary;
    t.iconButton.disabledColor = withAlpha(onSurface, 0.38);
    t.iconButton.stateLayer = p.textSecondary;
    t.iconButton.focusRing = p.primary;
    t.progress.color = p.primary;

    const QColor inverseOn = t.color(&material::ColorScheme::inverseOnSurface);
    t.messageBar.background = t.color(&material::ColorScheme::inverseSurface);
    t.messageBar.foreground = inverseOn;
    t.messageBar.text.color = inverseOn;

    SwitchStyle &sw = t.switchStyle;
    sw.trackOn = p.primary;
    sw.trackOff = t.color(&material::ColorScheme::surfaceContainerHighest);
    sw.trackOutlineOff = t.color(&material::ColorScheme::outline);
    sw.handleOn = t.color(&material::ColorScheme::onPrimary);
    // Reuses the outline colour assigned just above, as disabledTrackOff further down reuses
    // trackOff; both need their source set first.
    sw.handleOff = sw.trackOutlineOff;
    sw.handleHoverOn = t.color(&material::ColorScheme::primaryContainer);
    sw.handleHoverOff = t.color(&material::ColorScheme::onSurfaceVariant);
    sw.disabledTrackOn = withAlpha(onSurface, 0.12);
    sw.disabledTrackOff = withAlpha(sw.trackOff, 0.12);
    sw.disabledHandleOn = t.color(&material::ColorScheme::surface);
    sw.disabledHandleOff = withAlpha(onSurface, 0.38);
    sw.stateLayerOn = p.primary;
    sw.stateLayerOff = onSurface;
    sw.focusRing = p.primary;

    DropdownStyle &dd = t.dropdown;
    dd.text.color = p.textPrimary;
    dd.icon = p.textSecondary;
    dd.disabledText = withAlpha(onSurface, 0.38);
    dd.stateLayer = onSurface;
    dd.focusRing = p.primary;

    MenuStyle &menu = t.menu;
    // A dark menu over a dark card needs more than a shadow to stand out: a lighter surface and a
    // hairline.
    const bool darkLook = t.brightness == AppTheme::Brightness::dark;
    // With the dark palette, 0xFF141B2E moves 45 % of the way to 0xFF29324A: red goes from 20 to
    // 29.45 and so 29, green from 27 to 37, blue from 46 to 59, which makes 0xFF1D253B.
    menu.background = darkLook ? lerpColor(p.surface, p.border, 0.45) : p.surface;
    menu.outline = darkLook ? BorderSide{p.border, 1} : BorderSide{Qt::transparent, 0};
    menu.shadow = QColor(0, 0, 0, darkLook ? 140 : 60);
    menu.item.color = p.textPrimary;
    menu.selectedItem = p.primary;
    menu.stateLayer = onSurface;

    RefreshIndicatorStyle &refresh = t.refreshIndicator;
    refresh.background = p.surface;
    refresh.color = p.primary;
    // Follows the menu's shadow, alpha 140 in the dark look and 60 in the light one, so it must
    // come after the menu block.
    refresh.shadow = menu.shadow;
}

QColor fixedInputFill(AppTheme::Brightness b)
{
    return QColor::fromRgba(b == AppTheme::Brightness::dark ? 0xFF0F1628 : 0xFFFFFFFF);
}

// The dark theme's filled button has a light indigo background, so its label is dark navy; the
// light theme's deeper indigo carries white.
QColor fixedOnFilledButton(AppTheme::Brightness b)
{
    return QColor::fromRgba(b == AppTheme::Brightness::dark ? 0xFF0E1424 : 0xFFFFFFFF);
}

material::ColorScheme lerpScheme(const material::ColorScheme &a, const material::ColorScheme &b, double t)
{
    material::ColorScheme out;
    // Goes through the role table by member pointer, converting each stored 0xAARRGGBB number to a
    // QColor and back. A role absent from that table would not be blended.
    for (const auto &role : material::colorSchemeRoles())
        out.*role.member = lerpColor(QColor::fromRgba(a.*role.member), QColor::fromRgba(b.*role.member), t).rgba();
    return out;
}

} // namespace

AppTheme AppTheme::light()
{
    return _build(Brightness::light, AppPalette::light());
}

AppTheme AppTheme::dark()
{
    return _build(Brightness::dark, AppPalette::dark());
}

AppTheme AppTheme::_build(Brightness brightness, const AppPalette &palette)
{
    AppTheme t = shapes();
    t.brightness = brightness;
    t.palette = palette;
    // Both looks grow from the same seed; only the flag differs.
    t.scheme = material::schemeTonalSpot(kSeed, brightness == Brightness::dark);
    t.inputFill = fixedInputFill(brightness);
    t.onFilledButton = fixedOnFilledButton(brightness);
    // Must come last: it reads the brightness, palette, scheme and both fills set above.
    colour(t);
    return t;
}

AppTheme AppTheme::lerp(const AppTheme &a, const AppTheme &b, double t)
{
    // From 1 upwards the target is returned as it is, without a rounding step. There is no such
    // cut below 0, where the blend runs past `a` and only the clamp in channel() limits it.
    if (t >= 1)
        return b;
    // `b` already holds the fonts and shapes; only the colours move.
    AppTheme out = b;
    // Only the inputs are blended; colour() then recomputes the derived colours from them. The
    // brightness stays that of `b`, so on the way from light to dark the menu has its hairline and
    // stronger shadow from the first frame.
    out.palette = a.palette.lerp(b.palette, t);
    out.scheme = lerpScheme(a.scheme, b.scheme, t);
    out.inputFill = lerpColor(a.inputFill, b.inputFill, t);
    out.onFilledButton = lerpColor(a.onFilledButton, b.onFilledButton, t);
    colour(out);
    return out;
}

QPalette AppTheme::qpalette() const
{
    const AppPalette &p = palette;
    QPalette q;
    // QPalette::All writes the active, inactive and disabled groups alike, so a window without
    // focus keeps the same colours.
    const auto set = [&q](QPalette::ColorRole role, const QColor &c) { q.setColor(QPalette::All, role, c); };
    set(QPalette::Window, p.background);
    set(QPalette::WindowText, p.textPrimary);
    set(QPalette::Base, inputFill);
    set(QPalette::AlternateBase, p.surface);
    set(QPalette::Text, p.textPrimary);
    set(QPalette::PlaceholderText, p.textSecondary);
    set(QPalette::Button, p.surface);
    set(QPalette::ButtonText, p.textPrimary);
    set(QPalette::BrightText, p.danger);
    set(QPalette::Highlight, textField.selection);
    set(QPalette::HighlightedText, p.textPrimary);
    set(QPalette::Link, p.primary);
    set(QPalette::LinkVisited, p.primary);
    set(QPalette::ToolTipBase, color(&material::ColorScheme::inverseSurface));
    set(QPalette::ToolTipText, color(&material::ColorScheme::inverseOnSurface));
    set(QPalette::Light, p.surface);
    set(QPalette::Midlight, p.border);
    set(QPalette::Mid, p.border);
    set(QPalette::Dark, p.textSecondary);
    set(QPalette::Shadow, QColor(0, 0, 0, 60));
    // Has to follow the set() calls, which would otherwise overwrite the disabled group. The three
    // text roles drop to 38 % alpha, about 97 of 255 for an opaque text colour; the other roles
    // look the same disabled as enabled.
    const QColor disabledText = withAlpha(p.textPrimary, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        q.setColor(QPalette::Disabled, role, disabledText);
    return q;
}
