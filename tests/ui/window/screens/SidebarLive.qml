import QtQuick
import Norvane.Theme
import Norvane.Window

// The sidebar over the screenshot library, every project but one expanded.
Rectangle {
    color: ThemeManager.sidebar

    ContentViewModel {
        id: contentModel
    }

    Sidebar {
        anchors.fill: parent
        view: contentModel
    }

    Component.onCompleted: {
        contentModel.expandedFolders = contentModel.store.folders.filter(name => name !== "Fornitori")
        contentModel.routing.openMeeting("2026-03-14_09-30-00")
    }
}
