import QtQuick
import Norvane.Theme
import Norvane.Actions

// The decisions page with its project popover open on a search.
Rectangle {
    color: ThemeManager.background

    DecisionsView {
        id: page
        anchors.fill: parent
        Component.onCompleted: {
            page.model.showPicker = true
            page.model.pickerQuery = "mi"
        }
    }
}
