import QtQuick
import QtQuick.Controls
import Norvane.Theme

// The settings window; its sections come with the settings pages.
ApplicationWindow {
    objectName: "settingsWindow"
    title: qsTr("Impostazioni")
    width: 640
    height: 480
    color: ThemeManager.background

    SettingsContent {
        anchors.fill: parent
    }
}
