import QtQuick
import Norvane.Theme
import Norvane.Window

// Every modal presentation of the main window, each shown while the window presents it by
// name (one at a time, queued in this order) and handing its dismissal back to the window.
// The feedback view plugs in here; the guide and the news are windows of their own, hosted
// by the content view, and the settings sheet and the update sheet by the application's
// window, through `setHostedNamed` and `setExternallyWantedNamed`.
Item {
    id: sheets

    property ContentViewModel view
    property SidebarModel sidebar
    property alias feedbackView: feedbackHost.content

    PresentationHost {
        id: feedbackHost
        objectName: "feedbackHost"
        view: sheets.view
        presentation: "feedback"
    }

    NewFolderSheet { view: sheets.view }
    NewNoteSheet { view: sheets.view }
    LinkImportSheet { view: sheets.view }

    ErrorAlert {
        objectName: "importErrorAlert"
        view: sheets.view
        presentation: "importError"
        title: qsTr("Importazione non riuscita")
        message: view && view.recorder ? view.recorder.importError : ""
    }
    ErrorAlert {
        objectName: "recoverErrorAlert"
        view: sheets.view
        presentation: "recoverError"
        title: qsTr("Recupero non riuscito")
        message: view && view.recorder ? view.recorder.recoverError : ""
    }
    NoteErrorAlert { view: sheets.view }

    // The open panel of the import, in the documents folder and the interface's language.
    FilePanel {
        id: importer
        objectName: "audioImporter"
        readonly property bool wanted: sheets.view !== null && sheets.view.sheets.presentationName === "audioImporter"
        title: qsTr("Importa audio o video")
        openExisting: true
        // Listed when the panel opens, not when the window is made: every audio and video type
        // of the system takes a while to read.
        onWantedChanged: if (wanted) {
            nameFilters = sheets.view.sheets.audioNameFilters()
            open()
        }
        onAccepted: location => {
            sheets.view.commands.importFile(location)
            sheets.view.sheets.dismissNamed("audioImporter")
        }
        onRejected: sheets.view.sheets.dismissNamed("audioImporter")
    }

    SidebarDialogs {
        view: sheets.view
        model: sheets.sidebar
    }

    ConfirmDialog {
        objectName: "trashSelectedDialog"
        wanted: sheets.view !== null && sheets.view.sheets.presentationName === "trashSelected"
        title: sheets.view ? sheets.view.selectionBar.trashTitle : ""
        message: qsTr("Potrai ripristinarle dal Cestino.")
        actionText: qsTr("Sposta nel cestino")
        onConfirmed: sheets.view.selectionBar.trashSelected()
        onDismissed: sheets.view.sheets.dismissNamed("trashSelected")
    }

    InterruptedAlert { view: sheets.view }
}
