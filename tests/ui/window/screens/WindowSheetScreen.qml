import QtQuick
import Norvane.Window

// The main window over the screenshot library with one of its sheets or alerts open.
ContentView {
    id: screen

    property string sheet: ""

    // The window's look for interrupted recordings answers off the main thread, at no set
    // time: its offer is put aside whenever it comes, but in the picture of that offer.
    Connections {
        target: screen.view.sheets
        function onRecoverableChanged() {
            if (screen.sheet !== "interrupted" && screen.view.sheets.recoverable.length > 0)
                screen.view.sheets.recoverable = []
        }
    }

    // Once the window has appeared, so that the picture is taken with the sheet up.
    Component.onCompleted: Qt.callLater(() => {
            const view = screen.view
            view.sheets.recoverable = []
            switch (screen.sheet) {
            case "newFolder":
                view.sheets.newFolderName = "Caffè Aurora"
                view.sheets.showNewFolder = true
                break
            case "newNote":
                view.sheets.newNoteTitle = "Rinnovo contratto Acme"
                view.sheets.newNoteFolder = view.store.folders[0]
                view.sheets.showNewNote = true
                break
            case "linkImport":
                view.sheets.linkToImport = "https://esempio.it/registrazioni/call-del-lunedi.mp4"
                view.sheets.showLinkImport = true
                break
            case "rename":
                // As the sidebar asks it: the meeting's own title in the field.
                view.sheets.renameText = "Riunione budget Q2"
                view.sheets.renameMeeting("2026-03-16_09-30-00")
                break
            case "interrupted":
                view.sheets.recoverable = ["/tmp/2026-03-01_09-00-00"]
                break
            case "selecting":
                // The sidebar as wide as the window opens it, in selection mode, one meeting ticked.
                view.expandedFolders = view.store.folders
                view.selecting = true
                view.setChosen("2026-03-16_09-30-00", true)
                break
            }
        })
}
