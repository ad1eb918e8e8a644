import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme

// An item of a themed menu, in the theme's colours of the moment. Qt 6.4 hands a menu's palette
// to its items once, when they are made: a menu kept over a change of appearance (a picker's, a
// page's) drew the old appearance's text on the new card, dark on dark.
MenuItem {
    palette.windowText: enabled ? ThemeManager.ink
                                : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
    palette.light: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.16)
    palette.midlight: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.26)
}
