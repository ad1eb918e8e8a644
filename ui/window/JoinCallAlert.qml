import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Window

// Asks, once the call's link is open, whether to record it too.
Dialog {
    id: alert

    property CallJoiner joiner

    anchors.centerIn: Overlay.overlay
    width: 380
    modal: true
    closePolicy: Popup.CloseOnEscape
    visible: joiner ? joiner.asking : false
    title: joiner ? joiner.questionTitle : ""
    onRejected: if (joiner) joiner.cancel()

    contentItem: Column {
        spacing: 14

        Text {
            width: alert.availableWidth
            wrapMode: Text.Wrap
            color: ThemeManager.ink
            font.pixelSize: 13
            text: alert.joiner ? alert.joiner.questionText : ""
        }

        Row {
            anchors.right: parent.right
            spacing: 8

            Button {
                text: qsTr("Annulla")
                onClicked: alert.joiner.cancel()
            }
            Button {
                text: qsTr("Entra senza registrare")
                onClicked: alert.joiner.joinOnly()
            }
            Button {
                text: qsTr("Entra e registra")
                highlighted: true
                onClicked: alert.joiner.recordToo()
            }
        }
    }
}
