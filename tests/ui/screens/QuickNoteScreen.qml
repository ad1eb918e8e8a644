import QtQuick
import Norvane.Theme
import Norvane.QuickNote

// The quick-note panel as it floats over another application's window.
Rectangle {
    id: screen

    required property var panel

    color: ThemeManager.dark ? "#3B4150" : "#C7D1DC"

    QuickNoteContent {
        anchors.centerIn: parent
        width: 640
        height: 74
        panel: screen.panel
    }
}
