/*
 * Loads the user's look from the defaults, applies changes to it and passes the result on to code
 * outside QML. Each setter ignores an unchanged value, then updates the member, the defaults and
 * its listeners. Two derived states follow: updateDark() settles the effective appearance, and
 * updateMirrors() copies the preset for currentPreset() and the scroller tint.
 */
#include "ui/theme/ThemeManager.h"

#include "Core/base/Defaults.h"
#include "platform/portal/ColorSchemeSource.h"
#include "ui/theme/ScrollerTint.h"

#include <QJSEngine>

namespace {

const QString kPresetKey = QStringLiteral("themePresetID");
const QString kAppearanceKey = QStringLiteral("appearance");
const QString kTextSizeKey = QStringLiteral("textSize");

// Holds "mirtillo" until a manager is constructed. It is assigned in place, so a reference from
// currentPreset() shows later presets too.
ThemePreset &mirror()
{
    static ThemePreset preset = ThemePreset::byID(QStringLiteral("mirtillo"));
    return preset;
}

} // namespace

ThemeManager::ThemeManager(Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    const Stored stored = readStored();
    m_presetID = stored.presetID;
    m_appearance = stored.appearance;
    m_textSize = stored.textSize;
    // Both updates read the members assigned above, so they must come after them.
    updateDark();
    updateMirrors();
}

ThemeManager &ThemeManager::shared()
{
    static ThemeManager *instance = new ThemeManager(Defaults::shared());
    return *instance;
}

ThemeManager *ThemeManager::create(QQmlEngine *, QJSEngine *engine)
{
    ThemeManager *theme = &shared();
    // Without this, QML could take the singleton for its own and delete it while C++ still uses
    // it.
    engine->setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

const ThemePreset &ThemeManager::currentPreset()
{
    return mirror();
}

// Turns whatever is stored into valid values. An unknown preset id becomes "mirtillo" and an
// unreadable appearance System. A missing text size reads as 0, Small, while one out of range,
// such as 7, becomes Medium.
ThemeManager::Stored ThemeManager::readStored() const
{
    Stored stored;
    const QString id = m_defaults.string(kPresetKey).value_or(QStringLiteral("mirtillo"));
    stored.presetID = ThemePreset::byID(id).id;
    stored.appearance
        = appAppearanceFromRaw(m_defaults.string(kAppearanceKey).value_or(QString())).value_or(AppAppearance::System);
    stored.textSize = textSizeFromRaw(m_defaults.integer(kTextSizeKey).value_or(0)).value_or(TextSize::Medium);
    return stored;
}

QVariantList ThemeManager::presets() const
{
    QVariantList list;
    for (const ThemePreset &p : ThemePreset::all())
        list.append(QVariant::fromValue(p));
    return list;
}

void ThemeManager::setPresetID(const QString &id)
{
    if (id == m_presetID)
        return;
    m_presetID = id;
    m_defaults.set(kPresetKey, id);
    // The mirror must be renewed before the signals: SoftButtonStyle answers coloursChanged, and
    // its colours are then read through currentPreset().
    updateMirrors();
    Q_EMIT presetIDChanged();
    Q_EMIT coloursChanged();
}

void ThemeManager::setAppearance(AppAppearance appearance)
{
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    m_defaults.set(kAppearanceKey, rawValue(appearance));
    Q_EMIT appearanceChanged();
    // Comes after appearanceChanged, so a listener to that signal can still see the previous dark
    // flag; darkChanged follows if the flag flips.
    updateDark();
}

void ThemeManager::setAppearanceRaw(const QString &raw)
{
    if (const auto appearance = appAppearanceFromRaw(raw))
        setAppearance(*appearance);
}

void ThemeManager::setTextSize(TextSize size)
{
    if (size == m_textSize)
        return;
    m_textSize = size;
    // Listeners run before the defaults are written; they should take the size from the manager,
    // not from the defaults.
    Q_EMIT textSizeChanged();
    m_defaults.set(kTextSizeKey, qint64(static_cast<int>(size)));
}

void ThemeManager::setTextSizeRaw(int raw)
{
    if (const auto size = textSizeFromRaw(raw))
        setTextSize(*size);
}

void ThemeManager::setColorSchemeSource(ColorSchemeSource *source)
{
    // Drops the old source's connection first, so that it can no longer trigger updates. A null
    // source is accepted and counts as light.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &ColorSchemeSource::prefersDarkChanged, this, &ThemeManager::updateDark);
    updateDark();
}

void ThemeManager::reloadFromDefaults()
{
    // Read in one go before assigning, because the setters write to the same defaults.
    const Stored stored = readStored();
    if (stored.presetID != m_presetID)
        setPresetID(stored.presetID);
    if (stored.appearance != m_appearance)
        setAppearance(stored.appearance);
    if (stored.textSize != m_textSize)
        setTextSize(stored.textSize);
}

QColor ThemeManager::label() const
{
    return DynamicColor{0x000000, 0xFFFFFF}.resolve(m_dark);
}

QColor ThemeManager::secondaryLabel() const
{
    QColor c = DynamicColor{0x3C3C43, 0xEBEBF5}.resolve(m_dark);
    c.setAlphaF(0.6f);
    return c;
}

QColor ThemeManager::systemRed() const
{
    return DynamicColor{0xFF3B30, 0xFF453A}.resolve(m_dark);
}

void ThemeManager::updateMirrors()
{
    mirror() = preset();
    ScrollerTint::setKnob(preset().accent());
}

void ThemeManager::updateDark()
{
    bool dark = false;
    switch (m_appearance) {
    case AppAppearance::Light:
        dark = false;
        break;
    case AppAppearance::Dark:
        dark = true;
        break;
    case AppAppearance::System:
        dark = m_source && m_source->prefersDark();
        break;
    }
    // Passed on even when the flag is unchanged: at construction m_dark already is false, and the
    // tint would otherwise not be told of a light start.
    ScrollerTint::setDark(dark);
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
    Q_EMIT coloursChanged();
}
