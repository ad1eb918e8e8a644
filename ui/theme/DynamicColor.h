#pragma once

#include <QColor>
#include <QtGlobal>

// A colour with a light and a dark 0xRRGGBB value, resolved by the appearance it is drawn in.
// Bits above the low 24 are ignored.
struct DynamicColor {
    quint32 light = 0;
    quint32 dark = 0;

    [[nodiscard]] QColor resolve(bool darkAppearance) const { return fromHex(darkAppearance ? dark : light); }

    // An opaque sRGB colour from the low 24 bits of `hex`.
    [[nodiscard]] static QColor fromHex(quint32 hex)
    {
        return QColor::fromRgb(int((hex >> 16) & 0xFF), int((hex >> 8) & 0xFF), int(hex & 0xFF));
    }

    friend bool operator==(const DynamicColor &, const DynamicColor &) = default;
};
