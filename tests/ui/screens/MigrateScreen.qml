import QtQuick
import Norvane.Settings

// The storage page with the migrate sheet opened from its card, as the card's button opens
// it: once the page is in its window and the window's overlay exists.
SettingsView {
    id: screen

    initialSection: "archivio"

    Timer {
        running: screen.Window.window !== null
        interval: 0
        onTriggered: screen.settings.offerMigration()
    }
}
