import QtQuick
import QtQuick.Window

// A frameless floating line over whatever the user is doing.
Window {
    id: window

    required property var panel

    width: 640
    height: 74
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"
    title: qsTr("Appunto rapido")

    QuickNoteContent {
        anchors.fill: parent
        panel: window.panel
    }
}
