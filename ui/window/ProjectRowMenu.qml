import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme
import Norvane.Window

// The context menu of a project header; one for the whole list, filled from the row it opens on.
ThemedMenu {
    id: projectMenu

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
        text: projectMenu.expanded ? qsTr("Comprimi") : qsTr("Espandi")
        onTriggered: projectMenu.sidebar.navigation.toggleExpanded(projectMenu.project)
    }
    SidebarMenuItem {
        text: qsTr("Sposta su")
        enabled: projectMenu.canMoveUp
        onTriggered: projectMenu.sidebar.commands.moveProject(projectMenu.project, true)
    }
    SidebarMenuItem {
        text: qsTr("Sposta giù")
        enabled: projectMenu.canMoveDown
        onTriggered: projectMenu.sidebar.commands.moveProject(projectMenu.project, false)
    }
    SidebarMenuItem {
        text: qsTr("Ordina A→Z")
        enabled: projectMenu.canSort
        onTriggered: projectMenu.sidebar.commands.sortProjects()
    }

    ThemedMenu {
        id: colours
        title: qsTr("Colore")

        SidebarMenuItem {
            text: qsTr("Nessuno")
            onTriggered: projectMenu.sidebar.commands.setProjectColor(projectMenu.project, "")
        }
        Instantiator {
            model: FolderColors.names
            delegate: SidebarMenuItem {
                id: swatchItem
                required property string modelData
                text: FolderColors.label(modelData)
                leftPadding: 30
                onTriggered: projectMenu.sidebar.commands.setProjectColor(projectMenu.project, modelData)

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
        onTriggered: projectMenu.sidebar.commands.renameProject(projectMenu.project)
    }
    SidebarMenuItem {
        destructive: true
        text: qsTr("Elimina progetto")
        onTriggered: projectMenu.sidebar.commands.askToDeleteProject(projectMenu.project)
    }
}
