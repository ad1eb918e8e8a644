import QtQuick
import Norvane.Theme
import Norvane.Window
import Norvane.Settings
import Norvane.App

// The settings as a sheet of the main window: a modal window over it while the window presents
// it (its state names a section and no other sheet shows), cleared again however it closes. It
// is a window of its own because the settings' 900 points do not fit the main window's minimum
// width. While it shows, the settings command brings it forward (SettingsOpener).
Loader {
    id: sheet

    required property ContentViewModel view
    required property Window host

    active: view.sheets.presentationName === "settings"

    Component.onCompleted: view.sheets.setHostedNamed("settings", true)

    sourceComponent: Window {
        id: sheetWindow

        objectName: "settingsSheet"
        // The section it was opened at; the view keeps its own from then on.
        readonly property string openedAt: sheet.view.sheets.settingsSheet

        transientParent: sheet.host
        modality: Qt.WindowModal
        flags: Qt.Dialog
        title: qsTr("Impostazioni")
        width: 900
        height: 660
        minimumWidth: 900
        maximumWidth: 900
        minimumHeight: 660
        maximumHeight: 660
        color: ThemeManager.background

        // Placed before it shows, over the main window and on its screen.
        Component.onCompleted: {
            SheetPlacement.centreOver(sheetWindow, sheet.host)
            visible = true
        }

        onClosing: sheet.view.sheets.settingsSheet = ""

        SettingsView {
            anchors.fill: parent
            initialSection: sheetWindow.openedAt
            onCloseRequested: sheet.view.sheets.settingsSheet = ""
        }
    }
}
