import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// The round close mark in the corner of a sheet.
AbstractButton {
    id: button

    implicitWidth: 20
    implicitHeight: 20
    hoverEnabled: true
    Accessible.name: qsTr("Chiudi")

    // A cross on a faint disc: the icon theme's filled "clear" mark is a backspace key.
    contentItem: Rectangle {
        radius: width / 2
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, button.hovered ? 0.16 : 0.1)
        opacity: button.down ? 0.6 : 1

        IconImage {
            anchors.centerIn: parent
            name: Icons.name("xmark")
            sourceSize: Qt.size(10, 10)
            color: ThemeManager.secondaryLabel
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
