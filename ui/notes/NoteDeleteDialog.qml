import QtQuick
import QtQuick.Controls
import Norvane.Theme

// The confirmation before an action goes to the trash; any dismissal deletes nothing.
Dialog {
    id: dialog

    required property Item notes

    objectName: "deleteDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 18
    width: 340
    visible: notes.renderModel.deleteConfirmLine >= 0
    onClosed: notes.renderModel.cancelDelete()

    background: Rectangle {
        color: ThemeManager.card
        radius: 12
        border.width: 1
        border.color: dialog.notes.inkAt(0.12)
    }

    contentItem: Column {
        spacing: 14

        Text {
            width: dialog.availableWidth
            text: qsTr("Eliminare questa azione?")
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
            color: ThemeManager.ink
            wrapMode: Text.Wrap
        }
        Text {
            width: dialog.availableWidth
            text: qsTr("La ritrovi nel cestino e puoi rimetterla a posto.")
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 8

            SoftButton {
                objectName: "cancelDelete"
                text: qsTr("Annulla")
                onClicked: dialog.close()
            }
            SoftButton {
                objectName: "confirmDelete"
                text: qsTr("Sposta nel cestino")
                danger: true
                onClicked: dialog.notes.renderModel.confirmDelete()
            }
        }
    }
}
