import QtQuick
import QtQuick.Controls
import Norvane.Theme

// An icon-only toolbar item with its hover tip drawn below it.
ToolButton {
    id: button

    property string symbol
    property string help
    property color tint: ThemeManager.ink
    property bool wideHelp: false

    implicitWidth: 32
    implicitHeight: 28
    display: AbstractButton.IconOnly
    flat: true
    focusPolicy: Qt.StrongFocus
    icon.name: symbol.length > 0 ? Icons.name(symbol) : ""
    icon.width: 16
    icon.height: 16
    icon.color: tint
    opacity: enabled ? 1 : 0.35
    Accessible.name: help

    background: Rectangle {
        radius: 6
        color: ThemeManager.ink
        opacity: button.down ? 0.16 : button.hovered || button.visualFocus ? 0.08 : 0
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    QuickHelp {
        text: button.help
        below: true
        wide: button.wideHelp
        y: button.height + 4
    }

    FocusRing {}
}
