import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Settings

// The application's settings window, always opened at the profile; the settings command opens
// it (SettingsOpener), one for the process. Its view is made anew each time the window shows,
// so every opening starts from fresh state.
ApplicationWindow {
    id: window

    objectName: "settingsWindow"
    title: qsTr("Impostazioni")
    width: 900
    height: 660
    minimumWidth: 900
    maximumWidth: 900
    minimumHeight: 660
    maximumHeight: 660
    color: ThemeManager.background

    // Whether the view is there: made when the window shows, gone when it closes. A closed window
    // does not tell QML that it is no longer visible, so its closing says so.
    property bool showing: false
    onVisibleChanged: showing = visible
    onClosing: showing = false

    Loader {
        anchors.fill: parent
        active: window.showing
        sourceComponent: SettingsView {
            initialSection: "profilo"
            onCloseRequested: window.close()
        }
    }
}
