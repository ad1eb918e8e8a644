import QtQuick
import Norvane.Theme
import Norvane.Window

// The rename sheet and the confirmations the sidebar's menus open, each shown while the window
// presents it; closing one clears its field.
Item {
    id: dialogs

    property ContentViewModel view
    property SidebarModel model

    RenameDialog {
        view: dialogs.view
        sidebar: dialogs.model
    }

    ConfirmDialog {
        objectName: "deleteProjectDialog"
        wanted: dialogs.view !== null && dialogs.view.sheets.presentationName === "deleteProject"
        title: qsTr("Eliminare il progetto?")
        subject: dialogs.view ? dialogs.view.sheets.folderToDelete : ""
        message: qsTr("Gli incontri restano tutti: perdono solo il progetto, e potrai rimetterli dove vuoi.")
        actionText: qsTr("Elimina progetto")
        onConfirmed: dialogs.model.commands.confirmDeleteProject()
        onDismissed: dialogs.view.sheets.folderToDelete = ""
    }

    ConfirmDialog {
        objectName: "disableShareDialog"
        wanted: dialogs.view !== null && dialogs.view.sheets.presentationName === "disableShare"
        title: qsTr("Disabilitare il link?")
        subject: dialogs.view ? dialogs.view.sheets.shareToDisableTitle : ""
        message: qsTr("La pagina sparisce dal web e chi ha già il link non la vedrà più. La nota resta qui, e un link nuovo si può sempre rifare.")
        actionText: qsTr("Disabilita")
        onConfirmed: dialogs.model.commands.confirmDisableShare()
        onDismissed: dialogs.view.sheets.clearShareToDisable()
    }

    ConfirmDialog {
        objectName: "trashDialog"
        wanted: dialogs.view !== null && dialogs.view.sheets.presentationName === "trashMeeting"
        title: qsTr("Spostare nel cestino?")
        subject: dialogs.view ? dialogs.view.sheets.pendingDeleteTitle : ""
        message: qsTr("Potrai ripristinarla dal Cestino.")
        actionText: qsTr("Sposta nel cestino")
        onConfirmed: dialogs.model.commands.confirmTrash()
        onDismissed: dialogs.view.sheets.clearPendingDelete()
    }
}
