import QtQuick
import Norvane.Theme
import Norvane.Settings

// The close button over the page's top-trailing corner. Plain items rather than a control: it is
// made with the window's first frame.
Item {
    id: button

    signal clicked()

    objectName: "settingsCloseButton"
    implicitWidth: 13 + 14
    implicitHeight: 13 + 14
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Chiudi")
    Accessible.onPressAction: button.clicked()
    Keys.onSpacePressed: button.clicked()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: ThemeManager.card
        opacity: tap.pressed ? 0.7 : 1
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

    TapHandler {
        id: tap
        onTapped: {
            button.forceActiveFocus(Qt.MouseFocusReason)
            button.clicked()
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
