import QtQuick
import Norvane.Settings

// The appearance page with its language menu open, as a click on the picker opens it.
SettingsView {
    id: screen

    initialSection: "aspetto"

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

    // The page is made after the first frame.
    Timer {
        interval: 50
        repeat: true
        running: true
        onTriggered: {
            const picker = screen.named(screen, "languagePicker")
            if (!picker)
                return
            running = false
            picker.clicked()
        }
    }
}
