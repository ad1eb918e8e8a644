import QtQuick
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Settings

// The close button over the page's top-trailing corner.
T.AbstractButton {
    id: button

    objectName: "settingsCloseButton"
    implicitWidth: 13 + 14
    implicitHeight: 13 + 14
    Accessible.name: qsTr("Chiudi")

    contentItem: Item {}

    background: Rectangle {
        radius: width / 2
        color: ThemeManager.card
        opacity: button.down ? 0.7 : 1
    }

    CachedIcon {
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
