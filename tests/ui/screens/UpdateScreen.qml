import QtQuick
import Norvane.Theme
import Norvane.Maintenance

// The update sheet's content on the window's background.
Rectangle {
    color: ThemeManager.background
    UpdateProgressView {
        anchors.centerIn: parent
    }
}
