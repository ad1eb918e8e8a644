import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Detail

// The export menu: Markdown, PDF, Word, print, and a plain copy of the text of the tab.
ThemedMenu {
    id: exportMenu

    required property MeetingDetailViewModel model
    required property NoteExportDialogs exports

    property var afterClosing: null

    function withName(name) {
        exports.name = name
    }

    onClosed: {
        if (afterClosing) {
            const run = afterClosing
            afterClosing = null
            Qt.callLater(run)
        }
    }

    ThemedMenuItem {
        text: qsTr("Markdown (.md)")
        icon.name: Icons.name("arrow.down.doc")
        onTriggered: { exportMenu.withName(exportMenu.model.exportName); exportMenu.exports.exportMarkdown() }
    }
    ThemedMenuItem {
        text: qsTr("PDF")
        icon.name: Icons.name("doc.richtext")
        onTriggered: { exportMenu.withName(exportMenu.model.exportName); exportMenu.exports.exportPdf() }
    }
    ThemedMenuItem {
        text: qsTr("Word (.rtf)")
        icon.name: Icons.name("doc.text")
        // Only the Word file of the transcript says so in its name.
        onTriggered: { exportMenu.withName(exportMenu.model.wordExportName); exportMenu.exports.exportWord() }
    }
    ShortcutMenuItem {
        text: qsTr("Stampa…")
        icon.name: Icons.name("printer")
        shortcutHint: "Ctrl+P"
        // The print dialog runs a loop of its own: the menu goes first, or it stays drawn
        // behind the dialog.
        onTriggered: exportMenu.afterClosing = () => exportMenu.exports.printNote()
    }
    MenuSeparator {}
    ThemedMenuItem {
        text: qsTr("Copia testo")
        icon.name: Icons.name("doc.on.doc")
        onTriggered: exportMenu.model.copyTabText()
    }
}
