import QtQuick
import Norvane.Theme
import Norvane.Projects

// The project page once its synthesis and "Cosa è cambiato" were asked for and the provider
// refused both.
Rectangle {
    id: screen

    property string folder

    color: ThemeManager.background

    FolderSummaryView {
        id: page
        anchors.fill: parent
        folder: screen.folder
        Component.onCompleted: Qt.callLater(() => {
            page.model.generateSynthesis()
            page.model.runChanges()
        })
    }
}
