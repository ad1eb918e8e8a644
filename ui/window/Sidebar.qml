import QtQuick
import Norvane.Theme
import Norvane.Window

// The sidebar column: the header, a thin divider, the list of sections, projects and
// meetings, and the selection bar under it while selection mode is on. The dialogs its menus
// open are the window's (WindowSheets).
Item {
    id: sidebar

    property ContentViewModel view
    readonly property SidebarModel listModel: listModel

    SidebarModel {
        id: listModel
        view: sidebar.view
    }

    SidebarHeaderModel {
        id: headerModel
        view: sidebar.view
    }

    SidebarHeader {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        view: sidebar.view
        header: headerModel
        list: listModel
    }

    Rectangle {
        id: rule
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)
    }

    SidebarList {
        anchors.top: rule.bottom
        anchors.bottom: selectionBar.top
        anchors.left: parent.left
        anchors.right: parent.right
        view: sidebar.view
        model: listModel
    }

    SelectionBar {
        id: selectionBar
        objectName: "selectionBar"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        view: sidebar.view
    }
}
