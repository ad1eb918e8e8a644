import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme
import Norvane.Window

// A modal alert of the window: a visible title, a message and its buttons (the default: "OK").
// It shows while the window presents it by name; closing it any way hands the dismissal back.
ThemedDialog {
    id: alert

    property ContentViewModel view
    property string presentation
    property string message
    default property alias buttons: buttonRow.data

    readonly property bool wanted: view !== null && view.sheets.presentationName === presentation

    width: 380

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: if (wanted) view.sheets.dismissNamed(presentation)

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
