import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme

// The plain "xmark" button in a sheet's header.
T.AbstractButton {
    id: button

    implicitWidth: 22
    implicitHeight: 22
    Accessible.name: qsTr("Chiudi")
    opacity: down ? 0.6 : 1

    contentItem: IconImage {
        anchors.centerIn: parent
        width: 13
        height: 13
        name: Icons.name("xmark")
        color: ThemeManager.secondaryLabel
    }

    QuickHelp {
        text: qsTr("Chiudi")
        below: true
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
