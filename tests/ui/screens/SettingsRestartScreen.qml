import QtQuick
import Norvane.Settings

// The settings window with the alert a change of language brings, as the appearance page
// raises it.
SettingsView {
    id: screen

    initialSection: "aspetto"
    Component.onCompleted: Qt.callLater(() => { screen.settings.showRestartAlert = true })
}
