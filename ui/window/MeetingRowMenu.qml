import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme
import Norvane.Window

// The context menu of a meeting row; one for the whole list, filled from the row it opens on.
ThemedMenu {
    id: menu

    property SidebarModel sidebar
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
        onTriggered: menu.sidebar.renameMeeting(menu.meetingID)
    }

    ThemedMenu {
        id: moveTo
        title: qsTr("Sposta in")

        Instantiator {
            model: menu.sidebar ? menu.sidebar.projects : []
            delegate: SidebarMenuItem {
                required property string modelData
                text: modelData
                onTriggered: menu.sidebar.moveMeeting(menu.meetingID, modelData)
            }
            onObjectAdded: (index, object) => moveTo.insertItem(index, object)
            onObjectRemoved: (index, object) => moveTo.removeItem(object)
        }
        MenuSeparator {
            visible: menu.sidebar && menu.sidebar.projects.length > 0
            height: visible ? implicitHeight : 0
        }
        SidebarMenuItem {
            text: qsTr("Nessun progetto")
            onTriggered: menu.sidebar.moveMeeting(menu.meetingID, "")
        }
    }

    MenuSeparator {
        visible: menu.published
        height: visible ? implicitHeight : 0
    }
    SidebarMenuItem {
        visible: menu.published
        text: qsTr("Copia link")
        onTriggered: menu.sidebar.copyLink(menu.meetingID)
    }
    SidebarMenuItem {
        visible: menu.published
        text: qsTr("Apri pagina")
        onTriggered: menu.sidebar.openPage(menu.meetingID)
    }
    SidebarMenuItem {
        visible: menu.published
        destructive: true
        text: qsTr("Disabilita condivisione")
        onTriggered: menu.sidebar.askToDisableShare(menu.meetingID)
    }
    MenuSeparator {}
    SidebarMenuItem {
        text: qsTr("Mostra nel gestore dei file")
        onTriggered: menu.sidebar.reveal(menu.meetingID)
    }
    SidebarMenuItem {
        destructive: true
        text: qsTr("Sposta nel cestino")
        onTriggered: menu.sidebar.askToTrash(menu.meetingID)
    }
}
