/*
 * Checks the colour computations against stored reference values: whole schemes role by role,
 * tonal palettes, and conversion between ARGB and HCT in both directions. The data functions read
 * JSON files and turn each reference entry into a row of inputs and expected results; the test
 * functions compute the results again from the inputs and compare. Most colours are compared as
 * hex text, so a failure prints them in the form the files use. A file that cannot be read gives
 * an empty object, so most data functions check for content before they add rows.
 */
#include "core/theme/material_color/color_scheme.h"
#include "core/theme/material_color/dynamic_scheme.h"
#include "core/theme/material_color/hct.h"
#include "core/theme/material_color/tonal_palette.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

using namespace material;

namespace {

// Both files hold values computed with the published Material Color Utilities (see their "source").
constexpr auto kReferenceFile = "material-scheme-seed-6750A4.json";
// Read under five keys: "schemes", "edgeSchemes", "palettes", "hct" and "solved".
constexpr auto kMoreSeedsFile = "material-scheme-more-seeds.json";

// The path starts from a source directory fixed at build time, so the tests can run from any
// working directory. A missing file and text that is not a JSON object both give an empty object,
// without an error.
QJsonObject loadData(const char *fileName)
{
    QFile file(QStringLiteral(MEROVANE_SOURCE_DIR "/tests/core/theme/data/") + QLatin1String(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// "0xFF6750A4" -> 0xFF6750A4
uint32_t parseArgb(const QJsonValue &value)
{
    // Skips the "0x" and reads the rest as base 16. A missing or malformed value gives 0, which
    // then shows up as a wrong colour.
    return value.toString().mid(2).toUInt(nullptr, 16);
}

// Pads to eight digits so that a zero alpha stays visible: 0x004F5BD5 becomes "4F5BD5" and then
// "0x004F5BD5". Upper case is applied before the prefix is joined on, which keeps the small "x".
QString hex(uint32_t argb)
{
    return QStringLiteral("0x") + QString::number(argb, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// Gives a pointer into the role table, or null when no role has that name, so callers must check
// it. The name is passed with its length and needs no closing zero.
const ColorSchemeRole *findRole(const QString &name)
{
    for (const ColorSchemeRole &role : colorSchemeRoles()) {
        if (QLatin1String(role.name.data(), qsizetype(role.name.size())) == name)
            return &role;
    }
    return nullptr;
}

// Adds one row for each role, so a failure names the exact role and the others are still tested.
// The values must follow the column order set in everyRoleMatchesTheLibrary_data().
void addRoleRows(const QString &label, uint32_t seed, bool isDark, double contrast, const QJsonObject &roles)
{
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        QTest::addRow("%s %s", qPrintable(label), qPrintable(it.key()))
            << seed << isDark << contrast << it.key() << parseArgb(it.value());
    }
}

void addSchemeCases(const QJsonArray &cases)
{
    for (const QJsonValue &value : cases) {
        const QJsonObject c = value.toObject();
        const bool isDark = c[QLatin1String("isDark")].toBool();
        const double contrast = c[QLatin1String("contrastLevel")].toDouble();
        // Gives labels such as "0xFF6750A4 dark 0.5". The contrast is part of it because one seed
        // and mode can occur at several levels. The first arg() fills both text places at once,
        // and the second fills in the number.
        const QString label = QStringLiteral("%1 %2 %3")
                                  .arg(c[QLatin1String("seed")].toString(), QLatin1String(isDark ? "dark" : "light"))
                                  .arg(contrast);
        addRoleRows(label, parseArgb(c[QLatin1String("seed")]), isDark, contrast, c[QLatin1String("roles")].toObject());
    }
}

} // namespace

class TestColorScheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the slot of the same name plus "_data", and runs the test once for
    // each row that one adds.
    void everyRoleMatchesTheLibrary_data();
    void everyRoleMatchesTheLibrary();
    void roleTableCoversTheReference();
    void seedAlphaIsIgnored();
    void tonalSpotPalettes_data();
    void tonalSpotPalettes();
    void paletteTones_data();
    void paletteTones();
    void hctOfColour_data();
    void hctOfColour();
    void hctSolve_data();
    void hctSolve();
};

void TestColorScheme::everyRoleMatchesTheLibrary_data()
{
    QTest::addColumn<uint32_t>("seed");
    QTest::addColumn<bool>("isDark");
    QTest::addColumn<double>("contrast");
    QTest::addColumn<QString>("role");
    QTest::addColumn<uint32_t>("expected");

    const QJsonObject reference = loadData(kReferenceFile);
    // Stops with the file's name when the data did not load, instead of carrying on with empty
    // objects that would add no rows.
    QVERIFY2(!reference.isEmpty(), kReferenceFile);
    const uint32_t seed = parseArgb(reference[QLatin1String("seed")]);
    // The mode name just picks the section. The dark flag is read from the file, and these schemes
    // are computed at contrast 0.0.
    for (const char *mode : {"light", "dark"}) {
        const QJsonObject scheme = reference[QLatin1String(mode)].toObject();
        addRoleRows(reference[QLatin1String("seed")].toString() + QLatin1Char(' ') + QLatin1String(mode), seed,
                    scheme[QLatin1String("isDark")].toBool(), 0.0, scheme[QLatin1String("roles")].toObject());
    }

    const QJsonObject more = loadData(kMoreSeedsFile);
    QVERIFY2(!more.isEmpty(), kMoreSeedsFile);
    // The product's own seed at standard contrast, then other seeds and contrast levels that take
    // the solver's out-of-gamut path and the contrast adjustments.
    addSchemeCases(more[QLatin1String("schemes")].toArray());
    addSchemeCases(more[QLatin1String("edgeSchemes")].toArray());
}

void TestColorScheme::everyRoleMatchesTheLibrary()
{
    QFETCH(uint32_t, seed);
    QFETCH(bool, isDark);
    QFETCH(double, contrast);
    QFETCH(QString, role);
    QFETCH(uint32_t, expected);

    const ColorSchemeRole *schemeRole = findRole(role);
    // A role in the data that the table lacks fails here by name, before the null pointer could be
    // used below.
    QVERIFY2(schemeRole, qPrintable(QStringLiteral("ColorScheme has no role ") + role));
    const ColorScheme scheme = schemeTonalSpot(seed, isDark, contrast);
    // The table holds a pointer to member for each role, so the role named in the row is read from
    // the scheme without a switch over names.
    QCOMPARE(hex(scheme.*schemeRole->member), hex(expected));
}

void TestColorScheme::roleTableCoversTheReference()
{
    const QJsonObject reference = loadData(kReferenceFile);
    // Indexing a missing key gives an undefined value and then an empty object, so a changed file
    // layout is caught by the next check.
    const QStringList referenceRoles = reference[QLatin1String("light")][QLatin1String("roles")].toObject().keys();
    QVERIFY(!referenceRoles.isEmpty());

    QSet<QString> names;
    for (const ColorSchemeRole &role : colorSchemeRoles())
        names.insert(QString::fromLatin1(role.name.data(), qsizetype(role.name.size())));
    // A set drops duplicates, so equal sizes show that no role name is in the table twice. The
    // comparison after it fails both for a role missing from the table and for one the reference
    // does not have.
    QCOMPARE(names.size(), qsizetype(colorSchemeRoles().size()));
    QCOMPARE(names, QSet<QString>(referenceRoles.begin(), referenceRoles.end()));
}

void TestColorScheme::seedAlphaIsIgnored()
{
    // The two seeds differ in their top byte alone, FF against 00. The results must be equal, and
    // each role must be opaque whatever alpha came in.
    for (const bool isDark : {false, true}) {
        const ColorScheme opaque = schemeTonalSpot(0xFF4F5BD5, isDark);
        const ColorScheme transparent = schemeTonalSpot(0x004F5BD5, isDark);
        for (const ColorSchemeRole &role : colorSchemeRoles()) {
            QCOMPARE(hex(transparent.*role.member), hex(opaque.*role.member));
            // The member access binds before the shift, so this is the top byte of the role's
            // colour: 0xFF4F5BD5 >> 24 is 0xFF.
            QCOMPARE(transparent.*role.member >> 24, 0xFFu);
        }
    }
}

void TestColorScheme::tonalSpotPalettes_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");

    const QJsonObject palettes = loadData(kReferenceFile)[QLatin1String("light")][QLatin1String("palettes")].toObject();
    QVERIFY(!palettes.isEmpty());
    for (auto it = palettes.begin(); it != palettes.end(); ++it) {
        const QJsonObject p = it.value().toObject();
        QTest::newRow(qPrintable(it.key())) << it.key() << p[QLatin1String("hue")].toDouble()
                                            << p[QLatin1String("chroma")].toDouble();
    }
}

void TestColorScheme::tonalSpotPalettes()
{
    QFETCH(QString, palette);
    QFETCH(double, hue);
    QFETCH(double, chroma);

    // Must match the data: the palettes are read from the "light" section of the file for this
    // seed.
    const DynamicScheme scheme = DynamicScheme::tonalSpot(0xFF6750A4, false);
    // Holds pointers into the local scheme, so the table is valid just as long as the scheme is. A
    // name it does not know gives null and fails by name below.
    const QHash<QString, const TonalPalette *> byName = {
        {QStringLiteral("primaryPalette"), &scheme.primaryPalette},
        {QStringLiteral("secondaryPalette"), &scheme.secondaryPalette},
        {QStringLiteral("tertiaryPalette"), &scheme.tertiaryPalette},
        {QStringLiteral("neutralPalette"), &scheme.neutralPalette},
        {QStringLiteral("neutralVariantPalette"), &scheme.neutralVariantPalette},
        {QStringLiteral("errorPalette"), &scheme.errorPalette},
    };
    const TonalPalette *actual = byName.value(palette);
    QVERIFY2(actual, qPrintable(palette));
    // Hue gets an absolute tolerance of 1e-9, as the last digits of a double can differ between
    // maths libraries. The message prints 17 digits, enough to tell any two doubles apart.
    QVERIFY2(qAbs(actual->hue() - hue) < 1e-9, qPrintable(QString::number(actual->hue(), 'g', 17)));
    QCOMPARE(actual->chroma(), chroma);
}

void TestColorScheme::paletteTones_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<uint32_t>("keyColor");
    // The expected tones travel as one JSON object, so a row stands for a whole palette and the
    // test loops over its tones.
    QTest::addColumn<QJsonObject>("tones");

    const QJsonObject palettes = loadData(kReferenceFile)[QLatin1String("light")][QLatin1String("palettes")].toObject();
    for (auto it = palettes.begin(); it != palettes.end(); ++it) {
        const QJsonObject p = it.value().toObject();
        QTest::newRow(qPrintable(it.key())) << p[QLatin1String("hue")].toDouble() << p[QLatin1String("chroma")].toDouble()
                                            << parseArgb(p[QLatin1String("keyColor")]) << p[QLatin1String("tones")].toObject();
    }
    // A yellow (tone 99 is blended with white), a chroma no tone reaches (the key colour falls back to
    // the chroma peak), and a grey.
    for (const QJsonValue &value : loadData(kMoreSeedsFile)[QLatin1String("palettes")].toArray()) {
        const QJsonObject p = value.toObject();
        const double hue = p[QLatin1String("hue")].toDouble();
        const double chroma = p[QLatin1String("chroma")].toDouble();
        // These palettes have no name in the data, so hue and chroma make up the row's name.
        QTest::addRow("hue %g chroma %g", hue, chroma)
            << hue << chroma << parseArgb(p[QLatin1String("keyColor")]) << p[QLatin1String("tones")].toObject();
    }
}

void TestColorScheme::paletteTones()
{
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(uint32_t, keyColor);
    QFETCH(QJsonObject, tones);

    // Built from hue and chroma alone, without a seed or scheme, so a failure here points to the
    // palette code itself.
    const TonalPalette palette = TonalPalette::fromHueAndChroma(hue, chroma);
    QCOMPARE(hex(palette.keyColor().toInt()), hex(keyColor));
    // Without this an empty object would pass, since the loop below would compare nothing.
    QVERIFY(!tones.isEmpty());
    for (auto it = tones.begin(); it != tones.end(); ++it) {
        // The keys are tone numbers written as text, so "40" becomes 40.0.
        const double tone = it.key().toDouble();
        // One row covers many tones, so the message has to say which tone was wrong, along with
        // both colours.
        QVERIFY2(palette.tone(tone) == parseArgb(it.value()),
                 qPrintable(QStringLiteral("tone %1: %2, expected %3")
                                .arg(it.key(), hex(palette.tone(tone)), it.value().toString())));
    }
}

void TestColorScheme::hctOfColour_data()
{
    QTest::addColumn<uint32_t>("argb");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");

    const QJsonArray colours = loadData(kMoreSeedsFile)[QLatin1String("hct")].toArray();
    QVERIFY(!colours.isEmpty());
    for (const QJsonValue &value : colours) {
        const QJsonObject c = value.toObject();
        QTest::newRow(qPrintable(c[QLatin1String("argb")].toString()))
            << parseArgb(c[QLatin1String("argb")]) << c[QLatin1String("hue")].toDouble()
            << c[QLatin1String("chroma")].toDouble() << c[QLatin1String("tone")].toDouble();
    }
}

void TestColorScheme::hctOfColour()
{
    QFETCH(uint32_t, argb);
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);

    const Hct hct = Hct::fromInt(argb);
    QVERIFY2(qAbs(hct.hue() - hue) < 1e-9, qPrintable(QString::number(hct.hue(), 'g', 17)));
    QVERIFY2(qAbs(hct.chroma() - chroma) < 1e-9, qPrintable(QString::number(hct.chroma(), 'g', 17)));
    QVERIFY2(qAbs(hct.tone() - tone) < 1e-9, qPrintable(QString::number(hct.tone(), 'g', 17)));
    // The colour itself must come back exactly. The tolerance above is for the three derived
    // numbers.
    QCOMPARE(hct.toInt(), argb);
    // ARGB -> HCT -> ARGB gives the same colour back.
    QCOMPARE(hex(Hct::from(hct.hue(), hct.chroma(), hct.tone()).toInt()), hex(argb));
}

void TestColorScheme::hctSolve_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");
    QTest::addColumn<uint32_t>("expected");

    // Includes requests outside sRGB and out-of-range numbers, which clamp rather than fail.
    const QJsonArray requests = loadData(kMoreSeedsFile)[QLatin1String("solved")].toArray();
    // An empty list here would mean that the solver was not tested at all, so it counts as a
    // failure.
    QVERIFY(!requests.isEmpty());
    for (const QJsonValue &value : requests) {
        const QJsonObject r = value.toObject();
        const double hue = r[QLatin1String("hue")].toDouble();
        const double chroma = r[QLatin1String("chroma")].toDouble();
        const double tone = r[QLatin1String("tone")].toDouble();
        QTest::addRow("h%g c%g t%g", hue, chroma, tone) << hue << chroma << tone << parseArgb(r[QLatin1String("argb")]);
    }
}

void TestColorScheme::hctSolve()
{
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);
    QFETCH(uint32_t, expected);

    // Just the resulting colour is compared. A request that sRGB cannot show has no exact match,
    // so the solved hue, chroma and tone need not equal those asked for.
    QCOMPARE(hex(Hct::from(hue, chroma, tone).toInt()), hex(expected));
}

// Plain arithmetic and file reading, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestColorScheme)
#include "tst_color_scheme.moc"
