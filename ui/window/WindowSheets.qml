import QtQuick
import QtQuick.Dialogs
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

    FileDialog {
        id: importer
        objectName: "audioImporter"
        readonly property bool wanted: sheets.view !== null && sheets.view.presentationName === "audioImporter"
        title: qsTr("Importa audio o video")
        fileMode: FileDialog.OpenFile
        nameFilters: sheets.view ? sheets.view.audioNameFilters() : []
        onWantedChanged: wanted ? open() : close()
        onAccepted: {
            sheets.view.importFile(selectedFile)
            sheets.view.dismissNamed("audioImporter")
        }
        onRejected: sheets.view.dismissNamed("audioImporter")
    }

    SidebarDialogs {
        view: sheets.view
        model: sheets.sidebar
    }

    ConfirmDialog {
        objectName: "trashSelectedDialog"
        wanted: sheets.view !== null && sheets.view.presentationName === "trashSelected"
        title: sheets.view ? sheets.view.selectionBar.trashTitle : ""
        message: qsTr("Potrai ripristinarle dal Cestino.")
        actionText: qsTr("Sposta nel cestino")
        onConfirmed: sheets.view.selectionBar.trashSelected()
        onDismissed: sheets.view.dismissNamed("trashSelected")
    }

    InterruptedAlert { view: sheets.view }
}
