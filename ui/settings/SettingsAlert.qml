import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme

// An alert of the settings window: a title, a message, the action and the cancel button.
// Shown while `wanted`; closing it any way but the action calls dismissed() as well.
ThemedDialog {
    id: alert

    property bool wanted: false
    property string message
    property string actionText
    property string cancelText: qsTr("Annulla")

    signal confirmed()
    signal dismissed()

    width: 360

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: dismissed()

    contentItem: Text {
        text: alert.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 12

        SoftButton {
            objectName: alert.objectName + "Action"
            prominent: true
            text: alert.actionText
            onClicked: {
                alert.confirmed()
                alert.close()
            }
        }
        SoftButton {
            objectName: alert.objectName + "Cancel"
            text: alert.cancelText
            onClicked: alert.close()
        }
    }
}
