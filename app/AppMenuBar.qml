import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.App

// The menu commands where Linux desktops place them; their keys are AppShortcuts', shown at
// each item's trailing edge.
MenuBar {
    id: bar

    background: Rectangle {
        implicitHeight: 28
        color: ThemeManager.sidebar
    }

    // Qt 6.4's bar stays in its open state when a menu closes while the pointer rests on its
    // title (Escape, a key that chose an entry): the next title the pointer meets then opens
    // its menu and the click on it closes it again, so that it seems to open nothing. The title
    // tells the bar, as a second click on it would, that its menu is closed.
    delegate: MenuBarItem {
        id: title

        property bool toggling: false

        onTriggered: {
            toggling = true
            Qt.callLater(() => title.toggling = false)
        }

        Connections {
            target: title.menu
            function onAboutToHide() {
                if (!title.toggling && title.hovered && title.highlighted)
                    Qt.callLater(() => title.triggered())
            }
        }
    }

    ThemedMenu {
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
    ThemedMenu {
        title: qsTr("&Modifica")
        delegate: ShortcutMenuItem {}

        Action {
            text: qsTr("Cerca")
            readonly property string hint: "Ctrl+F"
            onTriggered: AppCommands.focusSearch()
        }
    }
    ThemedMenu {
        title: qsTr("&Aiuto")
        delegate: ShortcutMenuItem {}

        Action {
            text: qsTr("Aiuto di Norvane")
            readonly property string hint: "F1"
            onTriggered: AppCommands.openHelp()
        }
    }
}
