import QtQuick
import Norvane.Theme
import Norvane.Window
import Norvane.Settings
import Norvane.App

// The settings sheet's window, made when the sheet first shows: the settings' pages are not
// read before the main window's first frame.
Window {
    id: sheetWindow

    required property ContentViewModel view
    required property Window host

    objectName: "settingsSheet"
    // The section it was opened at; the view keeps its own from then on.
    readonly property string openedAt: view.sheets.settingsSheet

    transientParent: host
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
        SheetPlacement.centreOver(sheetWindow, host)
        visible = true
    }

    onClosing: view.sheets.settingsSheet = ""

    SettingsView {
        anchors.fill: parent
        initialSection: sheetWindow.openedAt
        onCloseRequested: sheetWindow.view.sheets.settingsSheet = ""
    }
}
