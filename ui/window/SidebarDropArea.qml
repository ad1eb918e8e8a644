import QtQuick
import Norvane.Window

// Takes dropped text for a project (or, with `root`, for "Registrazioni") and marks itself
// in the window's state while a drag hovers over it.
DropArea {
    id: area

    property SidebarModel sidebar
    property string project
    property bool root: false

    keys: ["text/plain"]

    onContainsDragChanged: {
        if (area.root)
            area.sidebar.drop.targetRoot(containsDrag)
        else
            area.sidebar.drop.targetProject(area.project, containsDrag)
    }
    onDropped: (drop) => {
        if (area.sidebar.drop.receive(drop.text, area.project, drop.hasText))
            drop.accept(Qt.MoveAction)
        else
            drop.accepted = false
    }
}
