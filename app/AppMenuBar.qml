import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.App

// The menu commands where Linux desktops place them; their keys are AppShortcuts'.
MenuBar {
    background: Rectangle {
        implicitHeight: 28
        color: ThemeManager.sidebar
    }

    Menu {
        title: qsTr("&File")

        Action {
            text: qsTr("Avvia / ferma registrazione")
            onTriggered: AppCommands.toggleRecording()
        }
        MenuSeparator {}
        Action {
            text: qsTr("Impostazioni…")
            onTriggered: AppCommands.openSettings()
        }
        Action {
            text: qsTr("Controlla aggiornamenti…")
            onTriggered: AppCommands.checkUpdates()
        }
        MenuSeparator {}
        Action {
            text: qsTr("Esci")
            onTriggered: AppCommands.quit()
        }
    }
    Menu {
        title: qsTr("&Modifica")

        Action {
            text: qsTr("Cerca")
            onTriggered: AppCommands.focusSearch()
        }
    }
    Menu {
        title: qsTr("&Aiuto")

        Action {
            text: qsTr("Aiuto di Norvane")
            onTriggered: AppCommands.openHelp()
        }
    }
}
