import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Norvane.Theme
import Norvane.Window

// "Nuova nota": a meeting to prepare, with a title and, when there are projects, its project.
SheetFrame {
    id: sheet

    objectName: "newNoteSheet"
    presentation: "newNote"
    width: 380
    heading: qsTr("Nuova nota")
    confirmText: qsTr("Crea")
    canConfirm: view !== null && view.sheets.canConfirm(view.sheets.newNoteTitle)
    onConfirmed: view.commands.createNote()
    onOpened: field.forceActiveFocus()

    readonly property var projects: view ? view.store.folders : []

    SheetNote {
        text: qsTr("Un incontro da preparare: dagli un nome e, se vuoi, mettilo in un progetto.")
    }

    SheetField {
        id: field
        objectName: "newNoteField"
        placeholderText: qsTr("Titolo (es. Rinnovo contratto Acme)")
        text: sheet.view ? sheet.view.sheets.newNoteTitle : ""
        onTextEdited: sheet.view.sheets.newNoteTitle = text
        onAccepted: sheet.view.commands.createNote()
    }

    RowLayout {
        Layout.fillWidth: true
        visible: sheet.projects.length > 0
        spacing: 8

        Text {
            text: qsTr("Progetto")
            textFormat: Text.PlainText
            font.pixelSize: Fonts.body
            color: ThemeManager.ink
        }
        ComboBox {
            id: picker
            objectName: "newNoteProject"
            Layout.fillWidth: true
            font.pixelSize: Fonts.body
            // The style's own palette is light in either appearance.
            palette.button: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
            palette.mid: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.16)
            palette.buttonText: ThemeManager.ink
            palette.dark: ThemeManager.secondaryLabel
            palette.window: ThemeManager.card
            palette.base: ThemeManager.card
            palette.text: ThemeManager.ink
            palette.windowText: ThemeManager.ink
            palette.highlight: ThemeManager.accent
            palette.highlightedText: "white"
            palette.light: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.16)
            palette.midlight: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.26)
            // "Nessuno" first, with the empty text as its value.
            model: [qsTr("Nessuno")].concat(sheet.projects)
            currentIndex: sheet.view ? Math.max(0, sheet.projects.indexOf(sheet.view.sheets.newNoteFolder) + 1) : 0
            onActivated: index => sheet.view.sheets.newNoteFolder = index === 0 ? "" : sheet.projects[index - 1]
        }
    }
}
