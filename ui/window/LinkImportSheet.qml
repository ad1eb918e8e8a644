import QtQuick
import Norvane.Theme
import Norvane.Window

// "Importa da un link": the link to an audio or video file, downloaded here and imported.
// Opened again while a download runs, it shows the download and offers to stop it.
SheetFrame {
    id: sheet

    readonly property bool downloading: view !== null && view.sheets.linkDownloading

    objectName: "linkImportSheet"
    presentation: "linkImport"
    width: 420
    stackSpacing: 14
    heading: qsTr("Importa da un link")
    confirmText: downloading ? qsTr("Interrompi download") : qsTr("Importa")
    canConfirm: downloading || (view !== null && view.sheets.canConfirm(view.sheets.linkToImport))
    onConfirmed: downloading ? view.sheets.cancelLinkImport() : view.commands.startLinkImport()
    onOpened: field.forceActiveFocus()

    SheetNote {
        text: qsTr("Incolla il link diretto a un file audio o video: la registrazione di una call, un mp3, un mp4.")
    }

    SheetField {
        id: field
        objectName: "linkImportField"
        enabled: !sheet.downloading
        placeholderText: qsTr("https://…")
        text: sheet.view ? sheet.view.sheets.linkToImport : ""
        onTextEdited: sheet.view.sheets.linkToImport = text
        onAccepted: sheet.view.commands.startLinkImport()
    }

    SheetNote {
        objectName: "linkImportStatus"
        visible: text !== ""
        color: ThemeManager.ink
        text: sheet.view ? sheet.view.sheets.linkImportNote : ""
    }

    SheetNote {
        font.pixelSize: Fonts.caption
        text: qsTr("Il file viene scaricato su questo computer: non passa dai nostri server.")
    }
}
