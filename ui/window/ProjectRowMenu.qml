import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme
import Norvane.Window

// The context menu of a project header; one for the whole list, filled from the row it opens on.
ThemedMenu {
    id: menu

    property SidebarModel sidebar
    property string project
    property bool expanded: false
    property bool canMoveUp: false
    property bool canMoveDown: false
    property bool canSort: false

    function openFor(row, anchorItem) {
        project = row.project
        expanded = row.expanded
        canMoveUp = row.canMoveUp
        canMoveDown = row.canMoveDown
        canSort = row.canSort
        popup()
    }

    SidebarMenuItem {
        text: menu.expanded ? qsTr("Comprimi") : qsTr("Espandi")
        onTriggered: menu.sidebar.toggleExpanded(menu.project)
    }
    SidebarMenuItem {
        text: qsTr("Sposta su")
        enabled: menu.canMoveUp
        onTriggered: menu.sidebar.moveProject(menu.project, true)
    }
    SidebarMenuItem {
        text: qsTr("Sposta giù")
        enabled: menu.canMoveDown
        onTriggered: menu.sidebar.moveProject(menu.project, false)
    }
    SidebarMenuItem {
        text: qsTr("Ordina A→Z")
        enabled: menu.canSort
        onTriggered: menu.sidebar.sortProjects()
    }

    ThemedMenu {
        id: colours
        title: qsTr("Colore")

        SidebarMenuItem {
            text: qsTr("Nessuno")
            onTriggered: menu.sidebar.setProjectColor(menu.project, "")
        }
        Instantiator {
            model: FolderColors.names
            delegate: SidebarMenuItem {
                id: swatchItem
                required property string modelData
                text: FolderColors.label(modelData)
                leftPadding: 30
                onTriggered: menu.sidebar.setProjectColor(menu.project, modelData)

                ProjectColorDot {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    colorName: swatchItem.modelData
                }
            }
            onObjectAdded: (index, object) => colours.insertItem(index + 1, object)
            onObjectRemoved: (index, object) => colours.removeItem(object)
        }
    }

    MenuSeparator {}
    SidebarMenuItem {
        text: qsTr("Rinomina progetto")
        onTriggered: menu.sidebar.renameProject(menu.project)
    }
    SidebarMenuItem {
        destructive: true
        text: qsTr("Elimina progetto")
        onTriggered: menu.sidebar.askToDeleteProject(menu.project)
    }
}
