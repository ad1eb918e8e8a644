import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme
import Norvane.Window

// The context menu of a meeting row; one for the whole list, filled from the row it opens on.
ThemedMenu {
    id: rowMenu

    property SidebarModel sidebar
    property ContentViewModel view
    property string meetingID
    property bool published: false

    function openFor(row, anchorItem) {
        meetingID = row.meetingID
        published = row.published
        popup()
    }

    SidebarMenuItem {
        objectName: "renameMeeting"
        text: qsTr("Rinomina")
        onTriggered: rowMenu.sidebar.commands.renameMeeting(rowMenu.meetingID)
    }

    ThemedMenu {
        id: moveTo
        title: qsTr("Sposta in")

        Instantiator {
            model: rowMenu.sidebar ? rowMenu.sidebar.projects : []
            delegate: SidebarMenuItem {
                required property string modelData
                text: modelData
                onTriggered: rowMenu.sidebar.commands.moveMeeting(rowMenu.meetingID, modelData)
            }
            onObjectAdded: (index, object) => moveTo.insertItem(index, object)
            onObjectRemoved: (index, object) => moveTo.removeItem(object)
        }
        MenuSeparator {
            visible: rowMenu.sidebar && rowMenu.sidebar.projects.length > 0
            height: visible ? implicitHeight : 0
        }
        SidebarMenuItem {
            text: qsTr("Nessun progetto")
            onTriggered: rowMenu.sidebar.commands.moveMeeting(rowMenu.meetingID, "")
        }
    }

    SidebarMenuItem {
        objectName: "compareMeeting"
        text: qsTr("Confronta con…")
        onTriggered: rowMenu.view.commands.compareWith(rowMenu.meetingID)
    }

    MenuSeparator {
        visible: rowMenu.published
        height: visible ? implicitHeight : 0
    }
    SidebarMenuItem {
        visible: rowMenu.published
        text: qsTr("Copia link")
        onTriggered: rowMenu.sidebar.commands.copyLink(rowMenu.meetingID)
    }
    SidebarMenuItem {
        visible: rowMenu.published
        text: qsTr("Apri pagina")
        onTriggered: rowMenu.sidebar.commands.openPage(rowMenu.meetingID)
    }
    SidebarMenuItem {
        visible: rowMenu.published
        destructive: true
        text: qsTr("Disabilita condivisione")
        onTriggered: rowMenu.sidebar.commands.askToDisableShare(rowMenu.meetingID)
    }
    MenuSeparator {}
    SidebarMenuItem {
        text: qsTr("Mostra nel gestore dei file")
        onTriggered: rowMenu.sidebar.commands.reveal(rowMenu.meetingID)
    }
    SidebarMenuItem {
        destructive: true
        text: qsTr("Sposta nel cestino")
        onTriggered: rowMenu.sidebar.commands.askToTrash(rowMenu.meetingID)
    }
}
