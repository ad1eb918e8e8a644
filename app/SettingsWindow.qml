import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Settings

// The application's settings window, always opened at the profile. Its view is made anew each
// time the window shows, so every opening starts from fresh state.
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

    Loader {
        anchors.fill: parent
        active: window.visible
        sourceComponent: SettingsView {
            initialSection: "profilo"
            onCloseRequested: window.close()
        }
    }
}
