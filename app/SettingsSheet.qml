import QtQuick
import Norvane.Window

// The settings as a sheet of the main window: a modal window over it while the window presents
// it (its state names a section and no other sheet shows), cleared again however it closes. It
// is a window of its own because the settings' 900 points do not fit the main window's minimum
// width. While it shows, the settings command brings it forward (SettingsOpener).
Loader {
    id: sheet

    required property ContentViewModel view
    required property Window host

    active: view.sheets.presentationName === "settings"

    // By address, so that the settings' pages are read when the sheet first shows.
    Component.onCompleted: {
        setSource(Qt.resolvedUrl("SettingsSheetWindow.qml"), {view: sheet.view, host: sheet.host})
        view.sheets.setHostedNamed("settings", true)
    }
}
