import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme
import Norvane.Actions

// The context menu of a row: open the note, set a state, delete after a confirmation.
ThemedMenu {
    id: menu

    required property ActionRowModel rowModel

    ThemedMenuItem {
        objectName: "openNote"
        text: qsTr("Apri la nota")
        icon.name: Icons.name("doc.text")
        onTriggered: menu.rowModel.open()
    }
    ThemedMenu {
        title: qsTr("Stato")

        ChoiceMenuItem {
            objectName: "menuState0"
            text: menu.rowModel.stateOptions[0].label
            chosen: menu.rowModel.stateOptions[0].current
            onTriggered: menu.rowModel.setState(0)
        }
        ChoiceMenuItem {
            objectName: "menuState1"
            text: menu.rowModel.stateOptions[1].label
            chosen: menu.rowModel.stateOptions[1].current
            onTriggered: menu.rowModel.setState(1)
        }
        ChoiceMenuItem {
            objectName: "menuState2"
            text: menu.rowModel.stateOptions[2].label
            chosen: menu.rowModel.stateOptions[2].current
            onTriggered: menu.rowModel.setState(2)
        }
    }
    MenuSeparator {}
    ThemedMenuItem {
        objectName: "deleteAction"
        text: qsTr("Elimina azione")
        icon.name: Icons.name("trash")
        palette.windowText: ThemeManager.systemRed
        onTriggered: menu.rowModel.showDeleteConfirm = true
    }
}
