import QtQuick
import Norvane.Theme
import Norvane.Projects

// The project page once its synthesis was asked for and the provider refused.
Rectangle {
    id: screen

    property string folder

    color: ThemeManager.background

    FolderSummaryView {
        id: page
        anchors.fill: parent
        folder: screen.folder
        Component.onCompleted: Qt.callLater(() => page.model.generateSynthesis())
    }
}
