import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme

// A destructive confirmation: a visible title, the item it concerns, a message, "Annulla" and
// a button that names the action. Shown while `wanted`; closing it any way calls dismissed().
ThemedDialog {
    id: dialog

    property bool wanted: false
    property string subject
    property string message
    property string actionText

    signal confirmed()
    signal dismissed()

    width: 380

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: if (wanted) dismissed()

    contentItem: Column {
        spacing: 8

        Text {
            width: parent.width
            visible: dialog.subject.length > 0
            text: dialog.subject
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.body
            font.weight: Font.DemiBold
            color: ThemeManager.ink
        }
        Text {
            width: parent.width
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 12

        SoftButton {
            objectName: "confirmButton"
            danger: true
            prominent: true
            text: dialog.actionText
            onClicked: {
                dialog.confirmed()
                dialog.close()
            }
        }
        SoftButton {
            text: qsTr("Annulla")
            onClicked: dialog.close()
        }
    }
}
