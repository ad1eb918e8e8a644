/*
 * Checks how a theme is read from the key-value defaults, written back to them and turned into
 * colours. Tests that involve stored values put them straight into the shared defaults, build a
 * ThemeManager on them, then compare its getters, its signals and the static views of the same
 * choice, the current preset and the scroller tint. Because those statics and the defaults are
 * shared state, a case that needs a clean start resets the defaults before it builds its manager.
 * The last tests need no manager: they cover preset lookup, colour resolution and text size steps
 * on plain values.
 */
#include "ui/theme/ScrollerTint.h"
#include "ui/theme/ThemeManager.h"
#include "ui/theme/ThemePreset.h"

#include "Core/base/Defaults.h"
#include "platform/portal/ColorSchemeSource.h"
#include "tests/support/TestEnv.h"

#include <QSignalSpy>
#include <QVariantMap>

namespace {

class ThemeTest : public NorvaneTest
{
protected:
    static Defaults &defaults() { return Defaults::shared(); }
    // Writes past ThemeManager's setters, so a case can store values that no setter would produce,
    // such as a text size of 7.
    static void store(const QVariantMap &values)
    {
        for (auto it = values.begin(); it != values.end(); ++it)
            defaults().set(it.key(), it.value());
    }
};

// One row: what is stored, and what the manager must report after reading it. The name also
// becomes the defaults' file name, so it has to be unique among the rows.
struct StoredCase {
    const char *name;
    QVariantMap stored;
    QString presetID;
    AppAppearance appearance;
    TextSize textSize;
};

// A missing text size and an out-of-range one fall back differently: nothing stored gives Small,
// while 7 or -1 gives Medium. Ids and appearances match by exact case, so "Dark" reads as System.
TEST_F(ThemeTest, ReadsTheStoredThemeWithItsFallbacks)
{
    const QList<StoredCase> cases = {
        {"nothing stored", {}, QStringLiteral("mirtillo"), AppAppearance::System, TextSize::Small},
        {"all three stored",
            {{QStringLiteral("themePresetID"), QStringLiteral("uva")},
                {QStringLiteral("appearance"), QStringLiteral("dark")},
                {QStringLiteral("textSize"), qint64(2)}},
            QStringLiteral("uva"),
            AppAppearance::Dark,
            TextSize::Large},
        {"unknown preset id",
            {{QStringLiteral("themePresetID"), QStringLiteral("banana")}},
            QStringLiteral("mirtillo"),
            AppAppearance::System,
            TextSize::Small},
        {"preset name in place of its id",
            {{QStringLiteral("themePresetID"), QStringLiteral("Mirtillo")}},
            QStringLiteral("mirtillo"),
            AppAppearance::System,
            TextSize::Small},
        {"capitalised appearance",
            {{QStringLiteral("appearance"), QStringLiteral("Dark")}},
            QStringLiteral("mirtillo"),
            AppAppearance::System,
            TextSize::Small},
        {"light appearance",
            {{QStringLiteral("appearance"), QStringLiteral("light")}},
            QStringLiteral("mirtillo"),
            AppAppearance::Light,
            TextSize::Small},
        {"text size too large",
            {{QStringLiteral("textSize"), qint64(7)}},
            QStringLiteral("mirtillo"),
            AppAppearance::System,
            TextSize::Medium},
        {"negative text size",
            {{QStringLiteral("textSize"), qint64(-1)}},
            QStringLiteral("mirtillo"),
            AppAppearance::System,
            TextSize::Medium},
        {"largest text size",
            {{QStringLiteral("textSize"), qint64(3)}},
            QStringLiteral("mirtillo"),
            AppAppearance::System,
            TextSize::XLarge},
    };
    for (const StoredCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new file per row keeps the values of one row from showing up in the next. It must come
        // before store() and before the manager is built.
        Defaults::resetSharedForTests(tempPath(QString::fromLatin1(c.name) + QStringLiteral(".json")));
        store(c.stored);
        // Taken after the row's own values are stored, so a fallback written back as a new key
        // would show as a difference.
        const QStringList keysBefore = defaults().keys();
        ThemeManager theme(defaults());
        EXPECT_EQ(theme.presetID(), c.presetID);
        EXPECT_EQ(theme.appearance(), c.appearance);
        EXPECT_EQ(theme.textSize(), c.textSize);
        EXPECT_EQ(ThemeManager::currentPreset().id, c.presetID);
        EXPECT_EQ(defaults().keys(), keysBefore) << "reading wrote to the defaults";
    }
}

TEST_F(ThemeTest, PresetChangeIsStoredAndMirrored)
{
    ThemeManager theme(defaults());
    // Created after the manager, so the spy counts the preset change alone and nothing from
    // construction.
    QSignalSpy colours(&theme, &ThemeManager::coloursChanged);
    theme.setPresetID(QStringLiteral("lime"));

    EXPECT_EQ(defaults().string(QStringLiteral("themePresetID")), QStringLiteral("lime"));
    EXPECT_EQ(ThemeManager::currentPreset().accentLight, 0x2E9E4Fu);
    EXPECT_EQ(ScrollerTint::knob(), (DynamicColor{0x2E9E4F, 0x5BC07C}));
    // The appearance is still System and no desktop source is set, so the light half of the lime
    // pair applies; setting Dark below switches to 0x5BC07C.
    EXPECT_EQ(theme.accent(), QColor(0x2E, 0x9E, 0x4F));
    EXPECT_EQ(colours.count(), 1);

    theme.setAppearance(AppAppearance::Dark);
    EXPECT_EQ(defaults().string(QStringLiteral("appearance")), QStringLiteral("dark"));
    EXPECT_EQ(theme.accent(), QColor(0x5B, 0xC0, 0x7C));
    // rgb() reports an opaque colour, so the knob's own transparency does not enter the
    // comparison.
    EXPECT_EQ(ScrollerTint::shared().knobColor().rgb(), QColor(0x5B, 0xC0, 0x7C).rgb());

    theme.setTextSize(TextSize::XLarge);
    EXPECT_EQ(defaults().value(QStringLiteral("textSize")), QVariant(qint64(3)));
}

TEST_F(ThemeTest, ReloadAssignsOnlyWhatChanged)
{
    // Stored before the manager exists, so the bad id is met during construction and again on
    // reload.
    defaults().set(QStringLiteral("themePresetID"), QStringLiteral("banana"));
    ThemeManager theme(defaults());
    QSignalSpy preset(&theme, &ThemeManager::presetIDChanged);
    QSignalSpy appearance(&theme, &ThemeManager::appearanceChanged);
    QSignalSpy textSize(&theme, &ThemeManager::textSizeChanged);

    // The unknown id reads as the current "mirtillo": nothing changes, nothing is written back.
    theme.reloadFromDefaults();
    EXPECT_EQ(preset.count() + appearance.count() + textSize.count(), 0);
    EXPECT_EQ(defaults().string(QStringLiteral("themePresetID")), QStringLiteral("banana"));

    // As the sync would leave them.
    defaults().set(QStringLiteral("themePresetID"), QStringLiteral("uva"));
    defaults().set(QStringLiteral("appearance"), QStringLiteral("dark"));
    defaults().set(QStringLiteral("textSize"), qint64(3));
    theme.reloadFromDefaults();
    EXPECT_EQ(theme.presetID(), QStringLiteral("uva"));
    EXPECT_EQ(theme.appearance(), AppAppearance::Dark);
    EXPECT_EQ(theme.textSize(), TextSize::XLarge);
    EXPECT_EQ(ThemeManager::currentPreset().accentDark, 0x9B86E0u);
    EXPECT_EQ(preset.count(), 1);
    EXPECT_EQ(appearance.count(), 1);
    EXPECT_EQ(textSize.count(), 1);

    theme.reloadFromDefaults();
    // The spies keep their totals: one signal each from the reload before, 1 + 1 + 1 = 3, so a
    // second reload with equal values must add none.
    EXPECT_EQ(preset.count() + appearance.count() + textSize.count(), 3);
}

// A desktop preference the test flips by hand. set() signals even when the value stays the same.
class FixedScheme : public ColorSchemeSource
{
public:
    bool prefersDark() const override { return dark; }
    void set(bool value)
    {
        // Assigned before the signal, because a directly connected slot reads prefersDark() while
        // the signal is being emitted.
        dark = value;
        Q_EMIT prefersDarkChanged();
    }
    bool dark = false;
};

TEST_F(ThemeTest, SystemAppearanceFollowsTheDesktop)
{
    ThemeManager theme(defaults());
    EXPECT_FALSE(theme.isDark()) << "no source reads light";

    FixedScheme desktop;
    theme.setColorSchemeSource(&desktop);
    QSignalSpy dark(&theme, &ThemeManager::darkChanged);
    desktop.set(true);
    EXPECT_TRUE(theme.isDark());
    EXPECT_EQ(theme.background(), QColor(0x1C, 0x1C, 0x1E));
    EXPECT_EQ(dark.count(), 1);

    theme.setAppearance(AppAppearance::Light);
    EXPECT_FALSE(theme.isDark());
    desktop.set(false);
    // Ends on dark, so the return to System below has to pick up the desktop's present value, not
    // the light one it had in between.
    desktop.set(true);
    EXPECT_FALSE(theme.isDark()) << "an explicit choice ignores the desktop";

    theme.setAppearance(AppAppearance::System);
    EXPECT_TRUE(theme.isDark());
}

// The list's order matters as well as its content, since the ids are compared as one joined
// string. Dark background and sidebar, card and ink are the same across the presets.
TEST(ThemePresetTest, LooksPresetsUpByExactId)
{
    ASSERT_EQ(ThemePreset::all().size(), 8);
    QStringList ids;
    for (const ThemePreset &p : ThemePreset::all()) {
        ids.append(p.id);
        EXPECT_EQ(p.background().dark, 0x1C1C1Eu);
        EXPECT_EQ(p.sidebar().dark, 0x131315u);
        EXPECT_EQ(p.card(), (DynamicColor{0xFFFFFF, 0x262629}));
        EXPECT_EQ(p.ink(), (DynamicColor{0x202124, 0xEDEDED}));
    }
    EXPECT_EQ(ids.join(u','), QStringLiteral("mirtillo,ciliegia,mandarino,limone,lime,lampone,uva,prugna"));

    EXPECT_EQ(ThemePreset::byID(QStringLiteral("uva")).accentDark, 0x9B86E0u);
    EXPECT_EQ(ThemePreset::byID(QStringLiteral("prugna")).bgLight, 0xF6F7FAu);
    EXPECT_EQ(ThemePreset::byID(QStringLiteral("")), ThemePreset::all().front());
    EXPECT_EQ(ThemePreset::byID(QStringLiteral("Mirtillo")).id, QStringLiteral("mirtillo"));
    EXPECT_EQ(ThemePreset::byID(QStringLiteral("Mirtillo")).name, QStringLiteral("Mirtillo"));
}

TEST(ThemePresetTest, DynamicColourUsesTheLow24BitsByAppearance)
{
    EXPECT_EQ(DynamicColor::fromHex(0xFF3669BA), DynamicColor::fromHex(0x3669BA));
    // The top byte 0x12 is dropped and not read as alpha, which leaves red 0x34, green 0x56 and
    // blue 0x78.
    EXPECT_EQ(DynamicColor::fromHex(0x12345678), QColor(0x34, 0x56, 0x78));
    const DynamicColor c{0xFFFFFF, 0x000000};
    EXPECT_EQ(c.resolve(false), QColor(Qt::white));
    EXPECT_EQ(c.resolve(true), QColor(Qt::black));
    EXPECT_EQ(c.resolve(false).alpha(), 255);
}

// Each row is a size, the one below and the one above. The ends hold: smaller(Small) stays Small
// and larger(XLarge) stays XLarge.
TEST(TextSizeTest, StepsDownAndUp)
{
    const QList<std::tuple<TextSize, TextSize, TextSize>> steps = {
        {TextSize::Small, TextSize::Small, TextSize::Medium},
        {TextSize::Medium, TextSize::Small, TextSize::Large},
        {TextSize::Large, TextSize::Medium, TextSize::XLarge},
        {TextSize::XLarge, TextSize::Large, TextSize::XLarge},
    };
    for (const auto &[size, down, up] : steps) {
        EXPECT_EQ(smaller(size), down) << int(size);
        EXPECT_EQ(larger(size), up) << int(size);
    }
    EXPECT_EQ(appAppearanceFromRaw(QStringLiteral("System")), std::nullopt);
    EXPECT_EQ(appAppearanceFromRaw(QStringLiteral("dark")), AppAppearance::Dark);
}

} // namespace
