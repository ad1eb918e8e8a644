import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The share menu: the text of the tab as a Markdown or PDF file handed to the desktop, and the
// AI note's web copy (publish or update, copy its link, withdraw it), with the progress of a
// running publish and the last failure.
ThemedMenu {
    id: shareMenu

    required property MeetingDetailViewModel model
    required property NoteExportDialogs exports

    // The web-copy rows are longer than the menus' usual width.
    width: 280

    MenuItem {
        text: qsTr("Condividi Markdown…")
        icon.name: Icons.name("arrow.down.doc")
        onTriggered: shareMenu.exports.shareText()
    }
    MenuItem {
        text: qsTr("Condividi PDF…")
        icon.name: Icons.name("doc.richtext")
        onTriggered: shareMenu.exports.sharePdf()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "publishItem"
        text: shareMenu.model.published ? qsTr("Aggiorna versione condivisa") : qsTr("Pubblica online")
        icon.name: Icons.name("globe")
        enabled: !shareMenu.model.working && shareMenu.model.savedAINote.length > 0
        onTriggered: shareMenu.model.publish(shareMenu.model.savedAINote)
    }
    MenuItem {
        objectName: "copyLinkItem"
        text: qsTr("Copia link")
        icon.name: Icons.name("link")
        visible: shareMenu.model.published
        height: visible ? implicitHeight : 0
        enabled: !shareMenu.model.working
        onTriggered: shareMenu.model.copyPublishedLink()
    }
    MenuItem {
        objectName: "unpublishItem"
        text: qsTr("Ritira la versione condivisa")
        icon.name: Icons.name("xmark.circle.fill")
        visible: shareMenu.model.published
        height: visible ? implicitHeight : 0
        enabled: !shareMenu.model.working
        onTriggered: shareMenu.model.unpublish()
    }

    // Not items: they show the state of the web copy and take no clicks.
    RowLayout {
        objectName: "shareProgress"
        visible: shareMenu.model.working
        height: visible ? implicitHeight + 12 : 0
        width: parent ? parent.width : implicitWidth
        spacing: 8

        BusyIndicator {
            Layout.leftMargin: 12
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            running: parent.visible
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("In contatto con il servizio di condivisione…")
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
        }
    }
    // A long message wraps within the menu's width.
    Item {
        visible: shareMenu.model.shareError.length > 0
        implicitHeight: errorLine.implicitHeight
        width: parent ? parent.width : 0
        height: visible ? implicitHeight : 0

        Text {
            id: errorLine
            objectName: "shareErrorLine"
            width: parent.width
            leftPadding: 12
            rightPadding: 12
            topPadding: 6
            bottomPadding: 6
            text: shareMenu.model.shareError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.caption
            color: "#ff9500"
        }
    }
}
