import QtQuick
import Norvane.Settings

// The page of the current section. A section gets its page with one line in `pages` (its file
// in this module, listed in CMakeLists.txt); a page declares
// `required property SettingsViewModel settings`. A section without one shows its title only.
// Each page is made the first time its section is shown and then kept while the window is open,
// as the window keeps its state: coming back to a section is immediate.
Item {
    id: slot

    required property SettingsViewModel settings
    // The page of the current section, once made.
    readonly property Item item: current
    property Item current: null

    readonly property var pages: ({
        "profilo": "ProfilePage.qml",
        "aspetto": "AppearancePage.qml",
        "registrazione": "RecordingSection.qml",
        "calendario": "CalendarSection.qml",
        "ai": "AiSection.qml",
        "sync": "SyncSection.qml",
        "archivio": "StorageSection.qml",
        "condivisione": "SharingPage.qml",
        "info": "InfoSection.qml",
    })

    objectName: "settingsPage"
    implicitHeight: current ? current.implicitHeight : 0

    Repeater {
        model: Object.keys(slot.pages)

        delegate: Loader {
            id: page

            required property string modelData
            readonly property bool shown: slot.settings.section === modelData

            function build() {
                if (shown && status === Loader.Null)
                    setSource(Qt.resolvedUrl(slot.pages[modelData]), { "settings": slot.settings })
            }
            function follow() {
                if (shown)
                    slot.current = item
                else if (slot.current === item && item !== null)
                    slot.current = null
            }

            width: slot.width
            visible: shown
            onShownChanged: {
                build()
                follow()
            }
            onItemChanged: follow()
            Component.onCompleted: build()
        }
    }
}
