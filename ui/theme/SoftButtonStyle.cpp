#include "ui/theme/SoftButtonStyle.h"

#include "ui/theme/ThemeManager.h"

namespace {

QColor withAlpha(QColor c, float alpha)
{
    c.setAlphaF(alpha);
    return c;
}

} // namespace

SoftButtonStyle::Colours SoftButtonStyle::colours(bool prominent, bool danger, const ThemePreset &preset, bool dark)
{
    const QColor border = withAlpha(DynamicColor{0x000000, 0xFFFFFF}.resolve(dark), 0.08f);
    if (prominent)
        return {Qt::white, preset.accent().resolve(dark), border};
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
