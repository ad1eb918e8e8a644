import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme

// A menu entry that can be left out (it then takes no room) or drawn as destructive.
MenuItem {
    id: entry

    property bool destructive: false

    height: visible ? implicitHeight : 0
    palette.windowText: destructive ? ThemeManager.systemRed : ThemeManager.ink
}
