import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Norvane.Theme

// A modal notice in the window, in the theme's colours: a visible title, its text and "OK".
// open() shows it; the platform's message box is not there on every desktop.
Dialog {
    id: alert

    property string text

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 380
    modal: true
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        color: ThemeManager.card
        radius: 10
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
    }

    header: Text {
        text: alert.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        padding: 12
        bottomPadding: 0
        font.pixelSize: Fonts.body
        font.bold: true
        color: ThemeManager.ink
    }

    contentItem: Text {
        objectName: "noticeText"
        text: alert.text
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
            objectName: "noticeOk"
            prominent: true
            text: qsTr("OK")
            onClicked: alert.close()
        }
    }
}
