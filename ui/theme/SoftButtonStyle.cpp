/*
 * Chooses the soft button's three colours from its variant, the theme preset and the dark flag.
 * The static colours() does the work without touching the theme manager; current() feeds it the
 * live state. Variant setters and the manager's coloursChanged end in the same changed signal, on
 * which QML reads the colours afresh.
 */
#include "ui/theme/SoftButtonStyle.h"

#include "ui/theme/ThemeManager.h"

#include <cmath>

namespace {

QColor withAlpha(QColor c, float alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// Undoes the sRGB gamma for one channel in 0 to 1, since luminance is a weighted sum of linear
// light.
double channel(double v)
{
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

} // namespace

double SoftButtonStyle::contrastWithWhite(const QColor &fill)
{
    const double luminance
        = 0.2126 * channel(fill.redF()) + 0.7152 * channel(fill.greenF()) + 0.0722 * channel(fill.blueF());
    // White has luminance 1, hence 1 + 0.05 on top; black gives 1.05 / 0.05 = 21, white itself 1.
    return 1.05 / (luminance + 0.05);
}

SoftButtonStyle::Colours SoftButtonStyle::colours(bool prominent, bool danger, const ThemePreset &preset, bool dark)
{
    const QColor border = withAlpha(DynamicColor{0x000000, 0xFFFFFF}.resolve(dark), 0.08f);
    if (prominent) {
        QColor fill = preset.accent().resolve(dark);
        // The dark accents are light, made for text on a dark ground: under white text the fill is
        // taken deeper until the text reads.
        for (int step = 0; dark && step < 24 && contrastWithWhite(fill) < 4.5; ++step)
            fill = fill.darker(106);
        return {Qt::white, fill, border};
    }
    if (danger) {
        const QColor red = DynamicColor{0xFF3B30, 0xFF453A}.resolve(dark);
        return {red, withAlpha(red, 0.08f), border};
    }
    const QColor ink = preset.ink().resolve(dark);
    return {withAlpha(ink, 0.85f), withAlpha(ink, 0.06f), border};
}

SoftButtonStyle::SoftButtonStyle(QObject *parent)
    : QObject(parent)
{
    connect(&ThemeManager::shared(), &ThemeManager::coloursChanged, this, &SoftButtonStyle::changed);
}

void SoftButtonStyle::setProminent(bool prominent)
{
    if (prominent == m_prominent)
        return;
    m_prominent = prominent;
    Q_EMIT changed();
}

void SoftButtonStyle::setDanger(bool danger)
{
    if (danger == m_danger)
        return;
    m_danger = danger;
    Q_EMIT changed();
}

SoftButtonStyle::Colours SoftButtonStyle::current() const
{
    return colours(m_prominent, m_danger, ThemeManager::currentPreset(), ThemeManager::shared().isDark());
}
