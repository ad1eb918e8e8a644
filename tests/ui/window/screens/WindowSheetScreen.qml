import QtQuick
import Norvane.Window

// The main window over the screenshot library with one of its sheets or alerts open.
ContentView {
    id: screen

    property string sheet: ""

    Timer {
        // After the window's first look for interrupted recordings, whose offer is put aside.
        interval: 300
        running: true
        onTriggered: {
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
                view.renameText = "Riunione budget Q2"
                view.renameFolder("Acme")
                break
            case "interrupted":
                view.recoverable = ["/tmp/2026-03-01_09-00-00"]
                break
            }
        }
    }
}
