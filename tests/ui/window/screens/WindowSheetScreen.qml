import QtQuick
import Norvane.Window

// The main window over the screenshot library with one of its sheets or alerts open.
ContentView {
    id: screen

    property string sheet: ""

    // The window's look for interrupted recordings answers off the main thread, at no set
    // time: its offer is put aside whenever it comes, but in the picture of that offer.
    Connections {
        target: screen.view
        function onRecoverableChanged() {
            if (screen.sheet !== "interrupted" && screen.view.recoverable.length > 0)
                screen.view.recoverable = []
        }
    }

    // Once the window has appeared, so that the picture is taken with the sheet up.
    Component.onCompleted: Qt.callLater(() => {
            const view = screen.view
            view.recoverable = []
            switch (screen.sheet) {
            case "newFolder":
                view.newFolderName = "Caffè Aurora"
                view.showNewFolder = true
                break
            case "newNote":
                view.newNoteTitle = "Rinnovo contratto Acme"
                view.newNoteFolder = view.store.folders[0]
                view.showNewNote = true
                break
            case "linkImport":
                view.linkToImport = "https://esempio.it/registrazioni/call-del-lunedi.mp4"
                view.showLinkImport = true
                break
            case "rename":
                // As the sidebar asks it: the meeting's own title in the field.
                view.renameText = "Riunione budget Q2"
                view.renameMeeting("2026-03-16_09-30-00")
                break
            case "interrupted":
                view.recoverable = ["/tmp/2026-03-01_09-00-00"]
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
