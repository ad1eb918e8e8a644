import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// The round close mark in the corner of a sheet.
AbstractButton {
    id: button

    implicitWidth: 20
    implicitHeight: 20
    Accessible.name: qsTr("Chiudi")

    contentItem: IconImage {
        name: Icons.name("xmark.circle.fill")
        sourceSize: Qt.size(18, 18)
        color: ThemeManager.secondaryLabel
        opacity: button.down ? 0.6 : 1
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
