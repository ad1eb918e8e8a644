import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Detail

// The confirmation before the web page is withdrawn; any dismissal withdraws nothing.
Dialog {
    id: dialog

    required property MeetingDetailViewModel model

    objectName: "disableShareDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 18
    width: 340
    visible: model.sharing.confirmDisableShare
    onClosed: model.sharing.confirmDisableShare = false

    background: Rectangle {
        color: ThemeManager.card
        radius: 12
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)
    }

    contentItem: Column {
        spacing: 14

        Text {
            width: dialog.availableWidth
            text: qsTr("Disabilitare il link?")
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
            color: ThemeManager.ink
            wrapMode: Text.Wrap
        }
        Text {
            width: dialog.availableWidth
            text: qsTr("La pagina sparisce dal web e chi ha già il link non la vedrà più. La nota resta qui, e un link nuovo si può sempre rifare.")
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 8

            SoftButton {
                objectName: "cancelDisableShare"
                text: qsTr("Annulla")
                onClicked: dialog.close()
            }
            SoftButton {
                objectName: "confirmDisableShare"
                text: qsTr("Disabilita")
                danger: true
                onClicked: dialog.model.sharing.confirmUnpublish()
            }
        }
    }
}
