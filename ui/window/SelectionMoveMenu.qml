import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme
import Norvane.Window

// "Sposta in" of the selection bar: the projects in the sidebar's order, then "Nessun progetto".
SidebarTextButton {
    id: button

    property SelectionBarModel model

    objectName: "moveSelectedButton"
    text: qsTr("Sposta in")
    symbol: "folder"
    onClicked: menu.popup(button, 0, button.height)

    ThemedMenu {
        id: menu
        objectName: "moveSelectedMenu"

        Instantiator {
            model: button.model ? button.model.projects : []
            delegate: SidebarMenuItem {
                required property string modelData
                text: modelData
                onTriggered: button.model.moveSelected(modelData)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
        MenuSeparator {
            visible: button.model !== null && button.model.projects.length > 0
            height: visible ? implicitHeight : 0
        }
        SidebarMenuItem {
            objectName: "moveToNoProject"
            text: qsTr("Nessun progetto")
            onTriggered: button.model.moveSelected("")
        }
    }
}
