import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Detail

// The share menu: the text of the tab as a Markdown or PDF file handed to the desktop, and the
// popover that manages the AI note's web copy.
ThemedMenu {
    id: shareMenu

    required property MeetingDetailViewModel model
    required property NoteExportDialogs exports

    ThemedMenuItem {
        text: qsTr("Condividi Markdown…")
        icon.name: Icons.name("square.and.arrow.up")
        onTriggered: shareMenu.exports.shareText()
    }
    ThemedMenuItem {
        text: qsTr("Condividi PDF…")
        icon.name: Icons.name("doc.richtext")
        onTriggered: shareMenu.exports.sharePdf()
    }
    MenuSeparator {}
    ThemedMenuItem {
        objectName: "webLinkItem"
        text: shareMenu.model.sharing.published ? qsTr("Gestisci link web…") : qsTr("Crea link web…")
        icon.name: Icons.name("globe")
        onTriggered: shareMenu.model.sharing.showShare = true
    }
}
