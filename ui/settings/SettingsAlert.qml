import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Norvane.Theme

// An alert of the settings window: a title, a message, the action and the cancel button.
// Shown while `wanted`; closing it any way but the action calls dismissed() as well.
Dialog {
    id: alert

    property bool wanted: false
    property string message
    property string actionText
    property string cancelText: qsTr("Annulla")

    signal confirmed()
    signal dismissed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 360
    modal: true
    closePolicy: Popup.CloseOnEscape

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: dismissed()

    header: Text {
        topPadding: 16
        leftPadding: 16
        rightPadding: 16
        text: alert.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.body
        font.weight: Font.DemiBold
        color: ThemeManager.ink
    }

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
