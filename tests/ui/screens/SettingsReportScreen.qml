import QtQuick
import Norvane.Settings

// The settings window with the problem report open over it, as "Segnala un problema" opens it.
SettingsView {
    id: screen

    initialSection: "info"
    Component.onCompleted: Qt.callLater(() => { screen.settings.showReport = true })
}
