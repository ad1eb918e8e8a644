import QtQuick
import Norvane.Theme
import Norvane.Window

// "Importa da un link": the link to an audio or video file, downloaded here and imported.
SheetFrame {
    id: sheet

    objectName: "linkImportSheet"
    presentation: "linkImport"
    width: 420
    stackSpacing: 14
    heading: qsTr("Importa da un link")
    confirmText: qsTr("Importa")
    canConfirm: view !== null && view.canConfirm(view.linkToImport)
    onConfirmed: view.startLinkImport()
    onOpened: field.forceActiveFocus()

    SheetNote {
        text: qsTr("Incolla il link diretto a un file audio o video: la registrazione di una call, un mp3, un mp4.")
    }

    SheetField {
        id: field
        objectName: "linkImportField"
        placeholderText: qsTr("https://…")
        text: sheet.view ? sheet.view.linkToImport : ""
        onTextEdited: sheet.view.linkToImport = text
        onAccepted: sheet.view.startLinkImport()
    }

    SheetNote {
        font.pixelSize: Fonts.caption
        text: qsTr("Il file viene scaricato su questo computer: non passa dai nostri server.")
    }
}
