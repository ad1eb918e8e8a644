import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.App

// The menu commands where Linux desktops place them, with their shortcuts.
MenuBar {
    background: Rectangle {
        implicitHeight: 28
        color: ThemeManager.sidebar
    }

    Menu {
        title: qsTr("&File")

        Action {
            text: qsTr("Avvia / ferma registrazione")
            shortcut: "Ctrl+N"
            onTriggered: AppCommands.toggleRecording()
        }
        MenuSeparator {}
        Action {
            text: qsTr("Impostazioni…")
            shortcut: StandardKey.Preferences
            onTriggered: AppCommands.openSettings()
        }
        Action {
            text: qsTr("Controlla aggiornamenti…")
            onTriggered: AppCommands.checkUpdates()
        }
        MenuSeparator {}
        Action {
            text: qsTr("Esci")
            shortcut: StandardKey.Quit
            onTriggered: AppCommands.quit()
        }
    }
    Menu {
        title: qsTr("&Modifica")

        Action {
            text: qsTr("Cerca")
            shortcut: StandardKey.Find
            onTriggered: AppCommands.focusSearch()
        }
    }
    Menu {
        title: qsTr("&Aiuto")

        Action {
            text: qsTr("Aiuto di Norvane")
            shortcut: StandardKey.HelpContents
            onTriggered: AppCommands.openHelp()
        }
    }
}
