import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme

// A menu entry that can be left out (it then takes no room) or drawn as destructive.
MenuItem {
    id: entry

    property bool destructive: false

    height: visible ? implicitHeight : 0
    // Set per state: one colour for all of them would draw a disabled entry ("Sposta su" of the
    // first project) as an enabled one.
    palette.active.windowText: destructive ? ThemeManager.systemRed : ThemeManager.ink
    palette.inactive.windowText: destructive ? ThemeManager.systemRed : ThemeManager.ink
    palette.disabled.windowText: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
}
