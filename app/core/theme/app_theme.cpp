#include "core/theme/app_theme.h"

#include "core/theme/fonts.h"

namespace {

constexpr uint32_t kSeed = 0xFF4F5BD5;

QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

TextStyle jakarta(int px, int weight, double spacing, const QColor &color)
{
    return {fonts::font(fonts::plusJakartaSans, px, weight, spacing), color};
}

TextStyle sora(int px, int weight, const QColor &color)
{
    return {fonts::font(fonts::sora, px, weight), color};
}

// The Material type scale in Plus Jakarta Sans (sizes, weights and tracking kept), all in
// textPrimary, with Sora for the three large headings the screens use.
TextTheme textTheme(const QColor &color)
{
    TextTheme t;
    t.displayLarge = jakarta(57, 400, -0.25, color);
    t.displayMedium = jakarta(45, 400, 0, color);
    t.displaySmall = sora(30, 700, color);
    t.headlineLarge = jakarta(32, 400, 0, color);
    t.headlineMedium = jakarta(28, 400, 0, color);
    t.headlineSmall = sora(24, 700, color);
    t.titleLarge = sora(20, 600, color);
    t.titleMedium = jakarta(16, 500, 0.15, color);
    t.titleSmall = jakarta(14, 500, 0.1, color);
    t.bodyLarge = jakarta(16, 400, 0.5, color);
    t.bodyMedium = jakarta(14, 400, 0.25, color);
    t.bodySmall = jakarta(12, 400, 0.4, color);
    t.labelLarge = jakarta(14, 500, 0.1, color);
    t.labelMedium = jakarta(12, 500, 0.5, color);
    t.labelSmall = jakarta(11, 500, 0.5, color);
    return t;
}

// Everything is derived from these five inputs, so a blend of two themes is a theme composed
// from the blended inputs.
AppTheme compose(AppTheme::Brightness brightness, const AppPalette &p, material::ColorScheme scheme,
                 const QColor &inputFill, const QColor &onFilledButton)
{
    AppTheme t;
    t.brightness = brightness;
    t.palette = p;
    t.inputFill = inputFill;
    t.onFilledButton = onFilledButton;

    scheme.primary = p.primary.rgba();
    scheme.surface = p.background.rgba();
    scheme.error = p.danger.rgba();
    scheme.onSurface = p.textPrimary.rgba();
    t.scheme = scheme;

    t.text = textTheme(p.textPrimary);
    const QColor onSurface = p.textPrimary;
    const QColor scrim = t.color(&material::ColorScheme::scrim);

    t.pageBackground = p.background;
    t.topBar = TopBarStyle{p.background, p.textPrimary, t.text.titleLarge.withColor(p.textPrimary)};
    t.card = CardStyle{p.surface};
    t.dialog = DialogStyle{p.surface, QColor(0, 0, 0, 138)};
    t.dialog.title = t.text.titleLarge;
    t.bottomSheet = BottomSheetStyle{p.surface, withAlpha(scrim, 0.32)};
    t.divider = DividerStyle{p.border};
    t.icon = IconStyle{p.textSecondary};

    TextFieldStyle &f = t.textField;
    f.fill = inputFill;
    f.border = {p.border, 1};
    f.focusedBorder = {p.primary, 1.6};
    f.errorBorder = {p.danger, 1};
    f.focusedErrorBorder = {p.danger, 1.6};
    f.disabledBorder = {withAlpha(onSurface, 0.12), 1};
    f.text = t.text.bodyLarge;
    f.hint = t.text.bodyLarge.withColor(p.textSecondary);
    f.error = t.text.bodySmall.withColor(p.danger);
    f.icon = p.textSecondary;
    f.selection = withAlpha(p.primary, 0.35);

    ButtonStyle &filled = t.filledButton;
    filled.background = p.primary;
    filled.foreground = onFilledButton;
    // Disabled (also while a LoadingButton is busy): the brand colour faded, so the white
    // spinner stays readable and the button keeps its place in the form's hierarchy.
    filled.disabledBackground = withAlpha(p.primary, 0.55);
    filled.disabledForeground = withAlpha(onFilledButton, 0.75);
    filled.stateLayer = onFilledButton;
    filled.focusRing = p.textPrimary;
    filled.radius = 12;
    filled.font = fonts::font(fonts::plusJakartaSans, 16, 600);
    filled.height = 48;

    ButtonStyle &outlined = t.outlinedButton;
    outlined = filled;
    outlined.background = Qt::transparent;
    outlined.foreground = p.primary;
    outlined.disabledBackground = Qt::transparent;
    outlined.disabledForeground = withAlpha(onSurface, 0.38);
    outlined.outline = {t.color(&material::ColorScheme::outline), 1};
    outlined.disabledOutline = {withAlpha(onSurface, 0.12), 1};
    outlined.stateLayer = p.primary;
    outlined.focusRing = p.primary;
    outlined.font = t.text.labelLarge.font;

    ButtonStyle &text = t.textButton;
    text = outlined;
    text.outline = text.disabledOutline = {Qt::transparent, 0};
    text.radius = 20;
    text.height = 40;
    text.minWidth = 48;
    text.paddingX = 12;

    t.iconButton = IconButtonStyle{p.textSecondary, withAlpha(onSurface, 0.38), p.textSecondary, p.primary};
    t.progress = ProgressStyle{p.primary};

    const QColor inverseOn = t.color(&material::ColorScheme::inverseOnSurface);
    t.messageBar = MessageBarStyle{t.color(&material::ColorScheme::inverseSurface), inverseOn,
                                   t.text.bodyMedium.withColor(inverseOn)};

    SwitchStyle &sw = t.switchStyle;
    sw.trackOn = p.primary;
    sw.trackOff = t.color(&material::ColorScheme::surfaceContainerHighest);
    sw.trackOutlineOff = t.color(&material::ColorScheme::outline);
    sw.handleOn = t.color(&material::ColorScheme::onPrimary);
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
    dd.text = t.text.titleMedium;
    dd.icon = p.textSecondary;
    dd.disabledText = withAlpha(onSurface, 0.38);
    dd.stateLayer = onSurface;
    dd.focusRing = p.primary;

    MenuStyle &menu = t.menu;
    menu.background = p.surface;
    menu.shadow = QColor(0, 0, 0, brightness == AppTheme::Brightness::dark ? 140 : 60);
    menu.item = t.text.bodyLarge;
    menu.selectedItem = p.primary;
    menu.stateLayer = onSurface;

    RefreshIndicatorStyle &refresh = t.refreshIndicator;
    refresh.background = p.surface;
    refresh.color = p.primary;
    refresh.shadow = menu.shadow;
    return t;
}

QColor fixedInputFill(AppTheme::Brightness b)
{
    return QColor::fromRgba(b == AppTheme::Brightness::dark ? 0xFF0F1628 : 0xFFFFFFFF);
}

QColor fixedOnFilledButton(AppTheme::Brightness b)
{
    return QColor::fromRgba(b == AppTheme::Brightness::dark ? 0xFF0E1424 : 0xFFFFFFFF);
}

material::ColorScheme lerpScheme(const material::ColorScheme &a, const material::ColorScheme &b, double t)
{
    material::ColorScheme out;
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
    return compose(brightness, palette, material::schemeTonalSpot(kSeed, brightness == Brightness::dark),
                   fixedInputFill(brightness), fixedOnFilledButton(brightness));
}

AppTheme AppTheme::lerp(const AppTheme &a, const AppTheme &b, double t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    return compose(b.brightness, a.palette.lerp(b.palette, t), lerpScheme(a.scheme, b.scheme, t),
                   lerpColor(a.inputFill, b.inputFill, t), lerpColor(a.onFilledButton, b.onFilledButton, t));
}

QPalette AppTheme::qpalette() const
{
    const AppPalette &p = palette;
    QPalette q;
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
    const QColor disabledText = withAlpha(p.textPrimary, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        q.setColor(QPalette::Disabled, role, disabledText);
    return q;
}
