import QtQuick
import Norvane.Theme
import Norvane.Home

// The brief sheet's face over the window's background, brought to one of its phases. The face
// is drawn in place of the popup, which needs a shown window to open.
Rectangle {
    id: screen

    property string phase: "intent"
    property string eventID: ""

    color: ThemeManager.background

    Rectangle {
        anchors.centerIn: parent
        width: 560
        height: 600
        color: ThemeManager.background
        radius: 12
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)

        BriefSheetContent {
            id: face
            anchors.fill: parent
            anchors.margins: 24
            eventID: screen.eventID
            Component.onCompleted: if (screen.phase !== "intent") model.prepareWithout()
        }
    }
}
