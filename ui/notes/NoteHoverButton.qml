import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// A to-do's hover button: an icon with its tooltip, shown and enabled only on the row under
// the pointer, but always keeping its place so the row does not shift.
AbstractButton {
    id: button

    property real textScale: 1
    property string symbol
    property string help
    property color tint: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
    property bool shown: true

    opacity: shown ? 1 : 0
    enabled: shown
    padding: 2
    baselineOffset: Math.round(height / 2 + 4.5 * textScale)
    Accessible.name: help

    contentItem: IconImage {
        width: 12 * button.textScale
        height: width
        sourceSize.width: 12 * button.textScale
        sourceSize.height: 12 * button.textScale
        name: Icons.name(button.symbol)
        color: button.tint
    }

    background: Item {}

    HoverHandler {
        enabled: button.shown
        cursorShape: Qt.PointingHandCursor
    }

    QuickHelp {
        text: button.help
    }

    FocusRing {}
}
