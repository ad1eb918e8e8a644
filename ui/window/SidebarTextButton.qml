import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme

// A plain button of the sidebar: a symbol and a text in one colour, no frame.
T.Button {
    id: control

    property string symbol
    property color tint: ThemeManager.ink

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 2
    spacing: 5
    font.pixelSize: Fonts.body
    icon.name: symbol.length > 0 ? Icons.name(symbol) : ""
    icon.width: 14
    icon.height: 14
    icon.color: tint
    opacity: down ? 0.6 : (enabled ? 1 : 0.45)
    Accessible.name: text

    contentItem: IconLabel {
        spacing: control.spacing
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.tint
    }

    background: Item {}

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {}
}
