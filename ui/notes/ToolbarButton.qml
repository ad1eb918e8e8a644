import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme

// One button of the formatting toolbar: an icon with a hover tip. It takes no focus from the
// editor on a click, so the selection it acts on stays; Tab still reaches it.
T.AbstractButton {
    id: control

    property string symbol
    property string help

    implicitWidth: 26
    implicitHeight: 22
    focusPolicy: Qt.TabFocus
    display: T.AbstractButton.IconOnly
    icon.name: Icons.name(symbol)
    icon.width: 14
    icon.height: 14
    icon.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.75)
    opacity: control.down ? 0.6 : 1

    contentItem: IconLabel {
        display: control.display
        icon: control.icon
    }

    background: Rectangle {
        radius: 5
        color: ThemeManager.ink
        opacity: control.hovered || control.visualFocus ? 0.08 : 0
    }

    QuickHelp {
        text: control.help
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
