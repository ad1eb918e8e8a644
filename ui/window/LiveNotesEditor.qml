import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Window

// The personal notes taken during the call, edited in place in the recorder's live notes.
ColumnLayout {
    id: notes

    property alias recorder: sync.recorder
    property int fontPixelSize: 13
    readonly property alias editor: editor

    spacing: 6

    LiveNotesSync {
        id: sync
        document: editor.textDocument
    }

    RowLayout {
        spacing: 5
        IconImage {
            Layout.preferredWidth: 13
            Layout.preferredHeight: 13
            name: Icons.name("square.and.pencil")
            color: ThemeManager.secondaryLabel
        }
        Text {
            text: qsTr("I tuoi appunti (mentre registri)")
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            font.weight: Font.Medium
            color: ThemeManager.secondaryLabel
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 140
        radius: 12
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
        clip: true

        Flickable {
            id: flick
            anchors.fill: parent
            anchors.margins: 1
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick

            TextArea.flickable: TextArea {
                id: editor
                objectName: "notesEditor"
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                padding: 12
                selectByMouse: true
                font.pixelSize: notes.fontPixelSize
                color: ThemeManager.ink
                selectionColor: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.3)
                selectedTextColor: ThemeManager.ink
                background: null
                Accessible.name: qsTr("I tuoi appunti (mentre registri)")
            }
        }

        ThemedScrollBar {
            flickable: flick
        }
    }
}
