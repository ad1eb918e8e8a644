import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Detail

// The export menu: Markdown, PDF, Word, print, and a plain copy of the text of the tab.
ThemedMenu {
    id: menu

    required property MeetingDetailViewModel model
    required property NoteExportDialogs exports

    function withName(name) {
        exports.name = name
    }

    MenuItem {
        text: qsTr("Markdown (.md)")
        icon.name: Icons.name("arrow.down.doc")
        onTriggered: { menu.withName(menu.model.exportName); menu.exports.exportMarkdown() }
    }
    MenuItem {
        text: qsTr("PDF")
        icon.name: Icons.name("doc.richtext")
        onTriggered: { menu.withName(menu.model.exportName); menu.exports.exportPdf() }
    }
    MenuItem {
        text: qsTr("Word (.rtf)")
        icon.name: Icons.name("doc.text")
        // Only the Word file of the transcript says so in its name.
        onTriggered: { menu.withName(menu.model.wordExportName); menu.exports.exportWord() }
    }
    MenuItem {
        text: qsTr("Stampa…")
        icon.name: Icons.name("printer")
        onTriggered: menu.exports.printNote()
    }
    MenuSeparator {}
    MenuItem {
        text: qsTr("Copia testo")
        icon.name: Icons.name("doc.on.doc")
        onTriggered: menu.model.copyTabText()
    }
}
