import QtQuick
import QtQuick.Controls
import Norvane.Theme

// A borderless icon button of the toolbar row, with its hover tip.
ToolButton {
    id: button

    property string symbol
    property string help

    flat: true
    icon.name: Icons.name(symbol)
    icon.width: 16
    icon.height: 16
    icon.color: ThemeManager.ink
    Accessible.name: help

    background: Rectangle {
        implicitWidth: 30
        implicitHeight: 30
        radius: 6
        color: button.down || button.hovered
            ? Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08) : "transparent"
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    QuickHelp {
        text: button.help
        below: true
        trailing: true
    }

    FocusRing {}
}
