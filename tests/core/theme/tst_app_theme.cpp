/*
 * Checks the theme from the bottom up: the palette constants and their blending, the AppTheme
 * built from a palette, then the ThemeScope that switches themes at run time. Colours are mostly
 * compared as packed ARGB numbers. The tests of switching share global state, namely
 * ThemeScope::instance(), the Animation switch and the application palette, so each first sets a
 * starting theme without animation. In the two that follow a transition, SteppedAnimations moves
 * time by hand, which makes the state after a given number of milliseconds predictable.
 */
#include "core/theme/app_theme.h"
#include "core/theme/fonts.h"
#include "core/theme/theme_scope.h"
#include "support/stepped_animations.h"

#include <QFontDatabase>
#include <QResource>
#include <QFontInfo>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(AppPalette)

namespace {

using PaletteField = QColor AppPalette::*;

// Pairs each colour's name with its member pointer, so a loop can compare whole palettes and name
// the colour that differs. A colour added to AppPalette must be added here too, or the blending
// tests will not look at it.
const QList<QPair<const char *, PaletteField>> &paletteFields()
{
    static const QList<QPair<const char *, PaletteField>> fields = {
        {"gradientStart", &AppPalette::gradientStart}, {"gradientEnd", &AppPalette::gradientEnd},
        {"primary", &AppPalette::primary},             {"accent", &AppPalette::accent},
        {"background", &AppPalette::background},       {"surface", &AppPalette::surface},
        {"border", &AppPalette::border},               {"textPrimary", &AppPalette::textPrimary},
        {"textSecondary", &AppPalette::textSecondary}, {"danger", &AppPalette::danger},
    };
    return fields;
}

// Reduces a colour to 8 bits a channel. QColor's own == also compares the colour model and 16-bit
// channels, so two colours that look the same could differ.
QRgb argb(const QColor &c)
{
    return c.rgba();
}

// Counts the application-palette changes a widget is told of.
struct ApplicationPaletteChanges : QObject {
    // The counter must be able to outlive no events it cares about: Qt drops an event filter when
    // the filter object is destroyed, and the count starts with this call.
    explicit ApplicationPaletteChanges(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange)
            ++count;
        // False lets the event travel on to the widget, so counting does not change its behaviour.
        return false;
    }
    int count = 0;
};

} // namespace

class TestAppTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The transition tests need animations on. This runs once, before the first test.
        Animation::setEnabled(true);
    }

    void paletteConstants()
    {
        const AppPalette &l = AppPalette::light();
        const AppPalette &d = AppPalette::dark();
        // The literals are alpha, red, green, blue from the top byte down, so the leading FF means
        // opaque.
        QCOMPARE(argb(l.primary), 0xFF4F5BD5u);
        QCOMPARE(argb(d.primary), 0xFF8F98FFu);
        QCOMPARE(argb(l.background), 0xFFF7F8FCu);
        QCOMPARE(argb(d.background), 0xFF0B1020u);
        QCOMPARE(argb(l.danger), 0xFFE5484Du);
        QCOMPARE(argb(d.danger), 0xFFFF6B70u);
        // The accent is the one colour here that both palettes must share.
        QCOMPARE(argb(l.accent), argb(d.accent));
    }

    void lerpEndsAreExact_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("expectDark");
        QTest::newRow("t=0 gives the receiver") << 0.0 << false;
        QTest::newRow("t=1 gives the other") << 1.0 << true;
    }
    void lerpEndsAreExact()
    {
        QFETCH(double, t);
        QFETCH(bool, expectDark);
        const AppPalette blended = AppPalette::light().lerp(AppPalette::dark(), t);
        const AppPalette &expected = expectDark ? AppPalette::dark() : AppPalette::light();
        // Both ends must match to the last bit in each listed colour, so rounding may not shift a
        // channel by one.
        for (const auto &[name, field] : paletteFields())
            QVERIFY2(argb(blended.*field) == argb(expected.*field), name);
    }

    void lerpMiddleIsChannelByChannel_data()
    {
        QTest::addColumn<double>("t");
        QTest::newRow("half") << 0.5;
        QTest::newRow("quarter") << 0.25;
        QTest::newRow("near the end") << 0.9;
    }
    void lerpMiddleIsChannelByChannel()
    {
        QFETCH(double, t);
        const AppPalette &a = AppPalette::light();
        const AppPalette &b = AppPalette::dark();
        const AppPalette blended = a.lerp(b, t);
        for (const auto &[name, field] : paletteFields()) {
            const QRgb x = argb(a.*field), y = argb(b.*field), got = argb(blended.*field);
            // Rounds to the nearest whole number, with halves going away from zero. For the green
            // of primary, 0x5B = 91 in light and 0x98 = 152 in dark: at 0.5 that is 121.5, so 122,
            // and at 0.25 it is 106.25, so 106. Cutting off the fraction would give 121 for the
            // first.
            const auto mix = [t](int p, int q) { return int(std::lround(p + (q - p) * t)); };
            QVERIFY2(qRed(got) == mix(qRed(x), qRed(y)), name);
            QVERIFY2(qGreen(got) == mix(qGreen(x), qGreen(y)), name);
            QVERIFY2(qBlue(got) == mix(qBlue(x), qBlue(y)), name);
            QVERIFY2(qAlpha(got) == mix(qAlpha(x), qAlpha(y)), name);
        }
        // Half-way from white to the dark surface: a real in-between colour.
        if (t == 0.5)
            QCOMPARE(argb(blended.surface), qRgba(0x8A, 0x8D, 0x97, 0xFF));
    }

    void lerpKeepsTranslucency()
    {
        AppPalette a = AppPalette::light();
        AppPalette b = a;
        a.border = QColor(0, 0, 0, 0);
        b.border = QColor(255, 255, 255, 255);
        // Each channel goes from 0 to 255, so the middle is 127.5, rounded to 128. Colour and
        // alpha are blended separately: weighting the colour by its alpha would give white at half
        // opacity instead.
        QCOMPARE(argb(a.lerp(b, 0.5).border), qRgba(128, 128, 128, 128));
    }

    void lerpWithSomethingElseReturnsReceiver()
    {
        // The cast picks the form of lerp() that takes a pointer. With null there is nothing to
        // blend towards, so the receiver comes back whole even at 0.5.
        const AppPalette blended = AppPalette::dark().lerp(static_cast<const AppPalette *>(nullptr), 0.5);
        QVERIFY(blended == AppPalette::dark());
    }

    void schemeOverrides_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void schemeOverrides()
    {
        QFETCH(bool, dark);
        const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
        const AppPalette &p = dark ? AppPalette::dark() : AppPalette::light();
        QCOMPARE(theme.isDark(), dark);
        QVERIFY(theme.palette == p);
        QCOMPARE(theme.scheme.primary, argb(p.primary));
        // The scheme's surface is the palette's background, not its surface. The cards, dialogs
        // and sheets are what use the palette's surface.
        QCOMPARE(theme.scheme.surface, argb(p.background));
        QCOMPARE(theme.scheme.error, argb(p.danger));
        QCOMPARE(theme.scheme.onSurface, argb(p.textPrimary));
        // Every other role stays as the generator made it from the seed.
        const material::ColorScheme generated = material::schemeTonalSpot(0xFF4F5BD5, dark);
        // The seed is the light palette's primary in both modes; just the dark flag differs. A
        // role that was overridden by mistake would no longer equal the generated one.
        QCOMPARE(theme.scheme.secondary, generated.secondary);
        QCOMPARE(theme.scheme.onPrimary, generated.onPrimary);
        QCOMPARE(theme.scheme.outline, generated.outline);
        QCOMPARE(theme.scheme.inverseSurface, generated.inverseSurface);
    }

    void componentStyles_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("buttonBackground");
        QTest::addColumn<QRgb>("buttonLabel");
        QTest::addColumn<QRgb>("inputFill");
        // These colours are written out, not taken from the palette, so a change of palette shows
        // up here. The label is white on the light theme's button and nearly black on the paler
        // button of the dark theme.
        QTest::newRow("light") << false << QRgb(0xFF4F5BD5) << QRgb(0xFFFFFFFF) << QRgb(0xFFFFFFFF);
        QTest::newRow("dark") << true << QRgb(0xFF8F98FF) << QRgb(0xFF0E1424) << QRgb(0xFF0F1628);
    }
    void componentStyles()
    {
        QFETCH(bool, dark);
        QFETCH(QRgb, buttonBackground);
        QFETCH(QRgb, buttonLabel);
        QFETCH(QRgb, inputFill);
        const AppTheme t = dark ? AppTheme::dark() : AppTheme::light();
        const AppPalette &p = t.palette;

        QCOMPARE(argb(t.filledButton.background), buttonBackground);
        QCOMPARE(argb(t.filledButton.foreground), buttonLabel);
        QCOMPARE(t.filledButton.radius, 12.0);
        QCOMPARE(t.filledButton.font.family(), fonts::plusJakartaSans);
        QCOMPARE(t.filledButton.font.pixelSize(), 16);
        QCOMPARE(t.filledButton.font.weight(), QFont::DemiBold);
        QCOMPARE(argb(t.textButton.foreground), argb(p.primary));

        QCOMPARE(argb(t.textField.fill), inputFill);
        QCOMPARE(t.textField.padding, 16);
        QCOMPARE(t.textField.radius, 12.0);
        // Focus widens the border from 1 to 1.6, and an error changes its colour. A focused field
        // with an error gets both. The extra parentheses keep the commas inside the braces from
        // splitting the macro's arguments.
        QCOMPARE(t.textField.border, (BorderSide{p.border, 1}));
        QCOMPARE(t.textField.focusedBorder, (BorderSide{p.primary, 1.6}));
        QCOMPARE(t.textField.errorBorder, (BorderSide{p.danger, 1}));
        QCOMPARE(t.textField.focusedErrorBorder, (BorderSide{p.danger, 1.6}));
        QCOMPARE(argb(t.textField.hint.color), argb(p.textSecondary));
        QCOMPARE(argb(t.textField.error.color), argb(p.danger));

        QCOMPARE(argb(t.topBar.background), argb(p.background));
        QCOMPARE(argb(t.topBar.foreground), argb(p.textPrimary));
        QCOMPARE(argb(t.card.background), argb(p.surface));
        QCOMPARE(argb(t.dialog.background), argb(p.surface));
        QCOMPARE(argb(t.bottomSheet.background), argb(p.surface));
        QCOMPARE(argb(t.divider.color), argb(p.border));
        QCOMPARE(argb(t.icon.color), argb(p.textSecondary));
        QCOMPARE(argb(t.pageBackground), argb(p.background));
        QCOMPARE(t.messageBar.durationMs, 4000);
        // A dark menu stands out from the dark card under it: a lighter surface and a hairline.
        QCOMPARE(t.menu.background != t.card.background, dark);
        // An outline counts as visible when it has both a width and some opacity. The light theme
        // may lack either one, while the dark theme needs both.
        QCOMPARE(t.menu.outline.width > 0 && t.menu.outline.color.alpha() > 0, dark);

        // The QPalette carries the theme to stock Qt widgets, so its roles must follow the same
        // palette colours as the styles above.
        const QPalette q = t.qpalette();
        QCOMPARE(argb(q.color(QPalette::Window)), argb(p.background));
        QCOMPARE(argb(q.color(QPalette::WindowText)), argb(p.textPrimary));
        QCOMPARE(argb(q.color(QPalette::PlaceholderText)), argb(p.textSecondary));
        QCOMPARE(argb(q.color(QPalette::Link)), argb(p.primary));
    }

    void textStyles_data()
    {
        // The role travels as an int, so the enum needs no metatype of its own, and is cast back
        // in the test.
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        const QString sora = fonts::sora, jakarta = fonts::plusJakartaSans;
        QTest::newRow("displaySmall") << int(TextRole::displaySmall) << sora << 30 << 700;
        QTest::newRow("headlineSmall") << int(TextRole::headlineSmall) << sora << 24 << 700;
        QTest::newRow("titleLarge") << int(TextRole::titleLarge) << sora << 20 << 600;
        QTest::newRow("bodyLarge") << int(TextRole::bodyLarge) << jakarta << 16 << 400;
        QTest::newRow("bodyMedium") << int(TextRole::bodyMedium) << jakarta << 14 << 400;
        QTest::newRow("bodySmall") << int(TextRole::bodySmall) << jakarta << 12 << 400;
        QTest::newRow("labelLarge") << int(TextRole::labelLarge) << jakarta << 14 << 500;
        // A role that keeps the body family: displayLarge is in Plus Jakarta Sans at normal weight
        // although displaySmall is in bold Sora.
        QTest::newRow("displayLarge") << int(TextRole::displayLarge) << jakarta << 57 << 400;
    }
    void textStyles()
    {
        QFETCH(int, role);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        // Both themes must give the same family, size and weight. The text colour is the part that
        // depends on the theme.
        for (const AppTheme &t : {AppTheme::light(), AppTheme::dark()}) {
            const TextStyle &s = t.textStyle(TextRole(role));
            QCOMPARE(s.font.family(), family);
            QCOMPARE(s.font.pixelSize(), pixelSize);
            QCOMPARE(int(s.font.weight()), weight);
            QCOMPARE(argb(s.color), argb(t.palette.textPrimary));
            // The embedded face is really used, not a fallback.
            QCOMPARE(QFontInfo(s.font).family(), family);
        }
    }

    void embeddedFontsRegister()
    {
        QVERIFY(fonts::ensureLoaded());
        // Asks the font database itself, so this shows that the families are registered under
        // exactly the names the constants hold.
        const QStringList families = QFontDatabase::families();
        QVERIFY(families.contains(fonts::plusJakartaSans));
        QVERIFY(families.contains(fonts::sora));
        QVERIFY(families.contains(fonts::materialIcons));
    }

    void aFamilyIsRegisteredWhenAFontOfItIsAskedFor()
    {
        // The two-factor dialogs' monospace family, which no theme text style uses.
        const QFont mono = fonts::font(fonts::jetBrainsMono, 14, 600);
        // QFont::family() would merely repeat the requested name. QFontInfo reports the face that
        // was found, so this fails if fonts::font() did not register the family first.
        QCOMPARE(QFontInfo(mono).family(), fonts::jetBrainsMono);
        // Kept uncompressed, so the font database reads the faces in place.
        const QResource face(QStringLiteral(":/fonts/JetBrainsMono-SemiBold.ttf"));
        QVERIFY(face.isValid());
        QCOMPARE(face.compressionAlgorithm(), QResource::NoCompression);
    }

    void themeLerpEnds()
    {
        const AppTheme a = AppTheme::light(), b = AppTheme::dark();
        QVERIFY(AppTheme::lerp(a, b, 0).palette == a.palette);
        QVERIFY(AppTheme::lerp(a, b, 1).palette == b.palette);
        const AppTheme mid = AppTheme::lerp(a, b, 0.5);
        // The theme's blend must agree with the palette's own lerp(), so there is one rule for
        // mixing colours.
        QVERIFY(mid.palette == a.palette.lerp(b.palette, 0.5));
        // Derived colours follow the blended inputs.
        QCOMPARE(argb(mid.filledButton.background), argb(mid.palette.primary));
        // The input fill is not a palette colour but a separate member of the theme, so it has to
        // be blended on its own.
        QCOMPARE(argb(mid.textField.fill), argb(lerpColor(a.inputFill, b.inputFill, 0.5)));
    }

    void themeChangeGlidesAndEndsOnTarget()
    {
        ThemeScope &scope = ThemeScope::instance();
        // The scope is a singleton and may still hold another test's theme. Passing false sets the
        // light theme at once and gives a known start.
        scope.setTheme(AppTheme::light(), false);
        QCOMPARE(argb(appColors().primary), 0xFF4F5BD5u);

        SteppedAnimations clock;
        QList<QRgb> seen;
        // The lambda holds a reference to the local list while the scope outlives this function,
        // so the connection must be cut before the list goes away.
        auto connection = connect(&scope, &ThemeScope::themeChanged, this,
                                  [&seen] { seen.append(appColors().background.rgba()); });
        scope.setTheme(AppTheme::dark());
        QVERIFY(scope.transitioning());
        // 13 frames of 16 ms make 208 ms, while 12 would reach just 192 ms of a 200 ms transition.
        // The limit also keeps the loop from running on if the transition never ends.
        for (int frame = 0; frame < 13 && scope.transitioning(); ++frame)
            clock.step(16);
        QVERIFY(!scope.transitioning());
        disconnect(connection);

        QVERIFY(currentTheme().palette == AppPalette::dark());
        QCOMPARE(argb(currentTheme().scheme.primary), 0xFF8F98FFu);
        QVERIFY(!seen.isEmpty());
        // The final frame must be announced too, or listeners would stay on a colour just short of
        // the target.
        QCOMPARE(seen.last(), 0xFF0B1020u);
        // At least one announced background must be neither the light nor the dark one, which a
        // jump straight to the target would fail.
        const bool passedBetween = std::any_of(seen.begin(), seen.end(), [](QRgb c) {
            return c != 0xFFF7F8FCu && c != 0xFF0B1020u;
        });
        QVERIFY(passedBetween);
        QCOMPARE(argb(QApplication::palette().color(QPalette::Window)), 0xFF0B1020u);
    }

    // A frame of a transition blends colours only: the fonts and shapes are the new theme's from
    // the start, and stock widgets get the application palette once, at the end.
    void aTransitionBlendsColoursAndHandsThePaletteOverOnce()
    {
        ThemeScope &scope = ThemeScope::instance();
        scope.setTheme(AppTheme::light(), false);
        SteppedAnimations clock;
        QWidget probe;
        // Declared after the widget, so it is destroyed first and the widget does not outlive its
        // filter.
        ApplicationPaletteChanges handedOver(&probe);
        QSignalSpy replaced(&scope, &ThemeScope::themeReplaced);
        QSignalSpy changed(&scope, &ThemeScope::themeChanged);

        const AppTheme dark = AppTheme::dark();
        scope.setTheme(dark);
        // Right after setTheme() and before any step, themeReplaced has been sent but themeChanged
        // has not: the new fonts are in place while the colours are still the light ones.
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(currentTheme().palette == AppPalette::light());  // still the colours shown so far
        QCOMPARE(currentTheme().text.bodyMedium.font, dark.text.bodyMedium.font);

        clock.step(50);
        clock.step(50);
        // Two steps give two colour changes. After 50 + 50 = 100 ms the blend stands at exactly
        // 0.5, so the transition lasts 200 ms and runs evenly.
        QCOMPARE(changed.count(), 2);
        QVERIFY(currentTheme().palette == AppPalette::light().lerp(AppPalette::dark(), 0.5));
        QCOMPARE(argb(currentTheme().filledButton.background), argb(currentTheme().palette.primary));
        // In the middle of the transition the application palette is still the light one, so
        // widgets have been told of no change.
        QCOMPARE(handedOver.count, 0);
        QCOMPARE(argb(QApplication::palette().color(QPalette::Window)), 0xFFF7F8FCu);

        // Brings the total to 200 ms and then 250 ms, past the end, so the closing work has been
        // done whichever step finishes it.
        clock.step(100);
        clock.step(50);
        QVERIFY(!scope.transitioning());
        QVERIFY(currentTheme().palette == AppPalette::dark());
        QCOMPARE(handedOver.count, 1);
        QCOMPARE(argb(QApplication::palette().color(QPalette::Window)), 0xFF0B1020u);
        // Still one: reaching the end does not announce the theme's replacement a second time.
        QCOMPARE(replaced.count(), 1);
    }

    void themeChangeWithoutAnimationIsImmediate()
    {
        ThemeScope &scope = ThemeScope::instance();
        scope.setTheme(AppTheme::dark(), false);
        Animation::setEnabled(false);
        QSignalSpy changed(&scope, &ThemeScope::themeChanged);
        // No second argument is given, so this asks for the usual animated change. With animations
        // off it must be complete on return, with a single themeChanged.
        scope.setTheme(AppTheme::light());
        QVERIFY(!scope.transitioning());
        QVERIFY(currentTheme().palette == AppPalette::light());
        QCOMPARE(changed.count(), 1);
        // The same look again changes nothing.
        scope.setTheme(AppTheme::light());
        QCOMPARE(changed.count(), 1);
        // The switch is shared by the whole process, so it is put back on.
        Animation::setEnabled(true);
    }
};

// A full QApplication is needed here, since the tests create a widget and use fonts and the
// application palette.
QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
