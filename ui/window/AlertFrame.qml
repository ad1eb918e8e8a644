import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Window

// A modal alert of the window: a visible title, a message and its buttons (the default: "OK").
// It shows while the window presents it by name; closing it any way hands the dismissal back.
Dialog {
    id: alert

    property ContentViewModel view
    property string presentation
    property string message
    default property alias buttons: buttonRow.data

    readonly property bool wanted: view !== null && view.presentationName === presentation

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 380
    modal: true
    closePolicy: Popup.CloseOnEscape

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: if (wanted) view.dismissNamed(presentation)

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
        objectName: "alertMessage"
        text: alert.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
    }

    footer: Row {
        id: buttonRow
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 12
    }
}
