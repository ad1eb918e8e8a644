/*
 * Holds the fixed table of colour themes and finds one by id. The table is built once on first use
 * and lives as long as the process, so the references handed out stay valid.
 */
#include "ui/theme/ThemePreset.h"

namespace {

// The values fill the class's members by position, light before dark in each pair. Since all ten
// colours are plain quint32, reordering the members would still compile and silently swap colours.
ThemePreset preset(
    const char *id, const char *name, quint32 bgLight, quint32 sidebarLight, quint32 accentLight, quint32 accentDark)
{
    // Every dark variant shares its background, sidebar, card and ink; every light one its card and ink.
    return ThemePreset{QString::fromLatin1(id),
        QString::fromLatin1(name),
        bgLight,
        0x1C1C1E,
        sidebarLight,
        0x131315,
        0xFFFFFF,
        0x262629,
        0x202124,
        0xEDEDED,
        accentLight,
        accentDark};
}

} // namespace

const QList<ThemePreset> &ThemePreset::all()
{
    static const QList<ThemePreset> presets = {
        preset("mirtillo", "Mirtillo", 0xF7F8FB, 0xEBEEF4, 0x3669BA, 0x6B9BEC),
        preset("ciliegia", "Ciliegia", 0xFBF7F5, 0xF5ECEB, 0xC0392B, 0xE07065),
        preset("mandarino", "Mandarino", 0xFBF8F3, 0xF4EDE5, 0xD86B26, 0xE89A57),
        preset("limone", "Limone", 0xFBF9F1, 0xF3EFE2, 0xC9A227, 0xE0C24E),
        preset("lime", "Lime", 0xF5FAF6, 0xE8F1EA, 0x2E9E4F, 0x5BC07C),
        preset("lampone", "Lampone", 0xFBF7F9, 0xF5ECF0, 0xC0356B, 0xDB7AA0),
        preset("uva", "Uva", 0xF8F6FB, 0xEEEBF5, 0x6A4FB0, 0x9B86E0),
        preset("prugna", "Prugna", 0xF6F7FA, 0xEBEDF1, 0x67708F, 0x9AA4C2),
    };
    return presets;
}

const ThemePreset &ThemePreset::byID(const QString &id)
{
    const QList<ThemePreset> &presets = all();
    for (const ThemePreset &p : presets) {
        if (p.id == id)
            return p;
    }
    // The fallback is whichever preset stands first, so moving "mirtillo" in the table would
    // change what unknown ids get.
    return presets.front();
}
