import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Detail

// More actions: regenerate the summary, the self-review, the comparison with another meeting, open
// the folder, earlier versions, text size.
ThemedMenu {
    id: moreMenu

    required property MeetingDetailViewModel model

    signal historyRequested()

    ThemedMenuItem {
        objectName: "regenerateItem"
        text: qsTr("Rigenera il riassunto")
        icon.name: Icons.name("arrow.clockwise")
        visible: moreMenu.model.regeneration.offersRegenerate
        height: visible ? implicitHeight : 0
        onTriggered: moreMenu.model.regeneration.requestRegenerate(moreMenu.model.rawTranscript)
    }
    ThemedMenuItem {
        objectName: "debriefItem"
        text: qsTr("Mettiti in discussione")
        icon.name: Icons.name("scope")
        visible: moreMenu.model.offersDebrief
        enabled: !moreMenu.model.ai.debriefBusy
        height: visible ? implicitHeight : 0
        onTriggered: moreMenu.model.ai.runDebrief()
    }
    ThemedMenuItem {
        objectName: "compareItem"
        text: qsTr("Confronta con…")
        icon.name: Icons.name("arrow.left.arrow.right")
        onTriggered: moreMenu.model.requestCompare()
    }
    ThemedMenuItem {
        text: qsTr("Apri cartella")
        icon.name: Icons.name("folder")
        onTriggered: moreMenu.model.openFolder()
    }
    ThemedMenuItem {
        objectName: "attachFilesItem"
        text: qsTr("Allega file…")
        icon.name: Icons.name("paperclip")
        enabled: !moreMenu.model.attachments.attaching
        onTriggered: moreMenu.model.attachments.request()
    }
    ThemedMenuItem {
        text: qsTr("Versioni precedenti…")
        icon.name: Icons.name("clock.arrow.circlepath")
        onTriggered: moreMenu.historyRequested()
    }
    MenuSeparator {}
    ThemedMenu {
        title: qsTr("Dimensione testo")

        ThemedMenuItem {
            text: qsTr("Ingrandisci")
            icon.name: Icons.name("textformat.size.larger")
            onTriggered: moreMenu.model.enlargeText()
        }
        ThemedMenuItem {
            text: qsTr("Riduci")
            icon.name: Icons.name("textformat.size.smaller")
            onTriggered: moreMenu.model.reduceText()
        }
    }
}
