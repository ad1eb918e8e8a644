import QtQuick
import Norvane.Theme
import Norvane.Window

// The main window's root view: the sidebar column and the detail column over the shared models.
Item {
    id: root

    // The window's state; every control of the window reads and writes it.
    readonly property ContentViewModel view: contentModel

    ContentViewModel {
        id: contentModel
    }

    // The sidebar column.
    Rectangle {
        id: sidebarColumn
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: contentModel.sidebarVisible ? 285 : 0
        clip: true
        color: ThemeManager.sidebar

        Behavior on width {
            NumberAnimation {
                duration: 280
                easing.type: Easing.InOutQuad
            }
        }

        Sidebar {
            width: 285
            height: parent.height
            view: contentModel
        }
    }

    // The detail column.
    Rectangle {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: sidebarColumn.right
        anchors.right: parent.right
        color: ThemeManager.background

        DetailRouter {
            anchors.fill: parent
            view: contentModel
        }
    }
}
