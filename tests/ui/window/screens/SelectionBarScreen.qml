import QtQuick
import Norvane.Theme
import Norvane.Window

// The sidebar in selection mode over the screenshot library: nothing, one meeting or every
// meeting ticked.
Rectangle {
    property string chosen: "none"

    color: ThemeManager.sidebar

    ContentViewModel {
        id: contentModel
    }

    Sidebar {
        anchors.fill: parent
        view: contentModel
    }

    Component.onCompleted: {
        contentModel.expandedFolders = contentModel.store.folders
        contentModel.selecting = true
        if (chosen === "one")
            contentModel.setChosen("2026-03-16_09-30-00", true)
        else if (chosen === "all")
            contentModel.selectionBar.toggleAll()
    }
}
