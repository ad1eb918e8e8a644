import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.App

// The menu commands where Linux desktops place them; their keys are AppShortcuts', shown at
// each item's trailing edge.
MenuBar {
    background: Rectangle {
        implicitHeight: 28
        color: ThemeManager.sidebar
    }

    Menu {
        title: qsTr("&File")
        delegate: ShortcutMenuItem {}

        Action {
            text: qsTr("Avvia / ferma registrazione")
            readonly property string hint: "Ctrl+N"
            onTriggered: AppCommands.toggleRecording()
        }
        MenuSeparator {}
        Action {
            text: qsTr("Impostazioni…")
            readonly property string hint: "Ctrl+,"
            onTriggered: AppCommands.openSettings()
        }
        Action {
            text: qsTr("Controlla aggiornamenti…")
            onTriggered: AppCommands.checkUpdates()
        }
        MenuSeparator {}
        Action {
            text: qsTr("Esci")
            readonly property string hint: "Ctrl+Q"
            onTriggered: AppCommands.quit()
        }
    }
    Menu {
        title: qsTr("&Modifica")
        delegate: ShortcutMenuItem {}

        Action {
            text: qsTr("Cerca")
            readonly property string hint: "Ctrl+F"
            onTriggered: AppCommands.focusSearch()
        }
    }
    Menu {
        title: qsTr("&Aiuto")
        delegate: ShortcutMenuItem {}

        Action {
            text: qsTr("Aiuto di Norvane")
            readonly property string hint: "F1"
            onTriggered: AppCommands.openHelp()
        }
    }
}
