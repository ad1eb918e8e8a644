import QtQuick
import QtQuick.Controls
import Norvane.Theme

// The share menu: the text of the tab as a Markdown or PDF file handed to the desktop.
Menu {
    id: menu

    required property NoteExportDialogs exports

    MenuItem {
        text: qsTr("Condividi Markdown…")
        icon.name: Icons.name("arrow.down.doc")
        onTriggered: menu.exports.shareText()
    }
    MenuItem {
        text: qsTr("Condividi PDF…")
        icon.name: Icons.name("doc.richtext")
        onTriggered: menu.exports.sharePdf()
    }
}
