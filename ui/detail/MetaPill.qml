import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme

// A small capsule with a symbol and a text; a button when `clickable`.
T.AbstractButton {
    id: pill

    property string symbol
    property color tint: ThemeManager.secondaryLabel
    property bool clickable: false
    property string help: ""

    readonly property color inkColor: ThemeManager.ink

    enabled: clickable
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 10
    Accessible.name: text

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(pill.inkColor.r, pill.inkColor.g, pill.inkColor.b, 0.05)
        border.width: 1
        border.color: Qt.rgba(pill.inkColor.r, pill.inkColor.g, pill.inkColor.b, 0.08)
    }

    contentItem: Item {}

    IconLabel {
        id: label
        anchors.centerIn: parent
        spacing: 4
        icon.name: Icons.name(pill.symbol)
        icon.width: 12
        icon.height: 12
        icon.color: pill.tint
        text: pill.text
        font.pixelSize: Fonts.subheadline
        color: pill.tint
    }

    HoverHandler {
        enabled: pill.clickable
        cursorShape: Qt.PointingHandCursor
    }

    QuickHelp {
        text: pill.help
        below: true
    }

    FocusRing {}
}
