import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme
import Norvane.Actions

// The context menu of a row: open the note, set a state, delete after a confirmation.
ThemedMenu {
    id: menu

    required property ActionRowModel rowModel

    MenuItem {
        objectName: "openNote"
        text: qsTr("Apri la nota")
        icon.name: Icons.name("doc.text")
        onTriggered: menu.rowModel.open()
    }
    ThemedMenu {
        title: qsTr("Stato")

        // Each state keeps the mark's room, so that the current one's text lines up.
        MenuItem {
            objectName: "menuState0"
            text: menu.rowModel.stateOptions[0].label
            icon.name: Icons.name("checkmark")
            icon.color: menu.rowModel.stateOptions[0].current ? palette.windowText : "transparent"
            onTriggered: menu.rowModel.setState(0)
        }
        MenuItem {
            objectName: "menuState1"
            text: menu.rowModel.stateOptions[1].label
            icon.name: Icons.name("checkmark")
            icon.color: menu.rowModel.stateOptions[1].current ? palette.windowText : "transparent"
            onTriggered: menu.rowModel.setState(1)
        }
        MenuItem {
            objectName: "menuState2"
            text: menu.rowModel.stateOptions[2].label
            icon.name: Icons.name("checkmark")
            icon.color: menu.rowModel.stateOptions[2].current ? palette.windowText : "transparent"
            onTriggered: menu.rowModel.setState(2)
        }
    }
    MenuSeparator {}
    MenuItem {
        objectName: "deleteAction"
        text: qsTr("Elimina azione")
        icon.name: Icons.name("trash")
        palette.windowText: ThemeManager.systemRed
        onTriggered: menu.rowModel.showDeleteConfirm = true
    }
}
