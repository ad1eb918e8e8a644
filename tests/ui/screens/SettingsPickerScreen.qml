import QtQuick
import Norvane.Settings

// The appearance page with its language menu open, as a click on the picker opens it.
SettingsView {
    id: screen

    function named(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = named(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    initialSection: "aspetto"

    readonly property bool pending: opener.running

    // The page is made after the first frame; the menu opens once the window shows, a few
    // turns later.
    Timer {
        id: opener
        property int turns: 0

        interval: 50
        repeat: true
        running: true
        onTriggered: {
            const picker = screen.named(screen, "languagePicker")
            if (!picker || ++turns < 6)
                return
            running = false
            picker.clicked()
        }
    }
}
