import QtQuick
import Norvane.Theme
import Norvane.Actions

// The people page on the window's background, with one card open and, when asked, its merge
// panel.
Rectangle {
    id: screen

    property string openName
    property bool mergeOpen: false

    color: ThemeManager.background

    function find(item, name) {
        if (item.objectName === name && item.visible)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    PeopleView {
        id: page
        anchors.fill: parent
        Component.onCompleted: if (screen.openName.length > 0) page.viewModel.toggle(screen.openName)
    }

    readonly property bool pending: opener.running

    Timer {
        id: opener
        running: screen.mergeOpen
        interval: 50
        onTriggered: {
            const button = screen.find(page, "mergeButton")
            if (button)
                button.model.open = true
        }
    }
}
