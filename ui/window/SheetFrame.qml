import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Window

// A small modal sheet of the window: a bold title, its content, and a row ending with
// "Annulla" and a prominent confirm button. It shows while the window presents it by name;
// closing it any way hands the dismissal back to the window.
Dialog {
    id: sheet

    property ContentViewModel view
    property string presentation
    property string heading
    property real stackSpacing: 16
    property string confirmText
    property bool canConfirm: true
    default property alias body: content.data

    signal confirmed()

    readonly property bool wanted: view !== null && view.sheets.presentationName === presentation

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    header: null
    footer: null

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: if (wanted) view.sheets.dismissNamed(presentation)

    background: Rectangle {
        color: ThemeManager.card
        radius: 10
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
    }

    contentItem: ColumnLayout {
        spacing: sheet.stackSpacing

        Text {
            text: sheet.heading
            textFormat: Text.PlainText
            font.pixelSize: Fonts.title3
            font.bold: true
            color: ThemeManager.ink
        }

        ColumnLayout {
            id: content
            Layout.fillWidth: true
            spacing: sheet.stackSpacing
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Item { Layout.fillWidth: true }
            SoftButton {
                objectName: "cancelButton"
                text: qsTr("Annulla")
                onClicked: sheet.close()
            }
            SoftButton {
                objectName: "confirmButton"
                prominent: true
                text: sheet.confirmText
                enabled: sheet.canConfirm
                onClicked: sheet.confirmed()
            }
        }
    }
}
