import QtQuick
import Norvane.Settings

// The page of the current section. A section gets its page with one line in `pages` (its file
// in this module, listed in CMakeLists.txt); a page declares
// `required property SettingsViewModel settings`. A section without one shows its title only.
Loader {
    id: slot

    required property SettingsViewModel settings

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

    function show() {
        const file = pages[settings.section]
        if (file)
            setSource(Qt.resolvedUrl(file), { "settings": settings })
        else
            source = ""
    }

    objectName: "settingsPage"
    Component.onCompleted: show()

    Connections {
        target: slot.settings
        function onSectionChanged() { slot.show() }
    }
}
