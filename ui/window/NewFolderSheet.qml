import QtQuick
import Norvane.Window

// "Nuovo progetto": a name, then "Crea".
SheetFrame {
    id: sheet

    objectName: "newFolderSheet"
    presentation: "newFolder"
    width: 360
    heading: qsTr("Nuovo progetto")
    confirmText: qsTr("Crea")
    canConfirm: view !== null && view.sheets.canConfirm(view.sheets.newFolderName)
    onConfirmed: view.commands.createFolder()
    onOpened: field.forceActiveFocus()

    SheetField {
        id: field
        objectName: "newFolderField"
        placeholderText: qsTr("Nome (es. Caffè Aurora)")
        text: sheet.view ? sheet.view.sheets.newFolderName : ""
        onTextEdited: sheet.view.sheets.newFolderName = text
        onAccepted: sheet.view.commands.createFolder()
    }
}
