import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// A destructive confirmation with its title always shown, a message, "Annulla" and the action.
// Open while `wanted`; any other way it closes calls dismissed().
Dialog {
    id: dialog

    property bool wanted: false
    property string titleText
    property string message
    property string actionText

    signal confirmed()
    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 18
    width: 340
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: if (wanted) dismissed()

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
            text: dialog.titleText
            textFormat: Text.PlainText
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
            color: ThemeManager.ink
            wrapMode: Text.Wrap
        }
        Text {
            width: dialog.availableWidth
            text: dialog.message
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 8

            SoftButton {
                objectName: "cancelConfirm"
                text: qsTr("Annulla")
                onClicked: dialog.close()
            }
            SoftButton {
                objectName: "acceptConfirm"
                text: dialog.actionText
                danger: true
                onClicked: dialog.confirmed()
            }
        }
    }
}
