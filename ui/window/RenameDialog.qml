import QtQuick
import Norvane.Window

// The rename sheet of a meeting or a project, shown while the window has a rename target.
SheetFrame {
    id: sheet

    property SidebarModel sidebar

    objectName: "renameSheet"
    presentation: "rename"
    width: 360
    heading: qsTr("Rinomina")
    confirmText: qsTr("Salva")
    canConfirm: view !== null && sidebar !== null && sidebar.commands.canSaveRename(view.sheets.renameText)
    onConfirmed: sidebar.commands.saveRename()
    onOpened: field.forceActiveFocus()

    SheetField {
        id: field
        objectName: "renameField"
        placeholderText: qsTr("Nuovo nome")
        text: sheet.view ? sheet.view.sheets.renameText : ""
        onTextEdited: sheet.view.sheets.renameText = text
        // Return saves even while "Salva" is disabled; a blank name then does nothing.
        onAccepted: sheet.sidebar.commands.saveRename()
    }
}
