import QtQuick
import Norvane.Theme
import Norvane.Notes
import Norvane.Detail

// The pane's content area on the preset's card: the listening placeholder, the note, or the
// text in view verbatim.
Rectangle {
    id: area

    required property LiveOutputPaneModel model

    radius: 12
    color: ThemeManager.card
    border.width: 1
    border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
    clip: true

    ThemedScrollView {
        id: scroll
        anchors.fill: parent
        anchors.margins: 1

        Item {
            width: scroll.contentWidth
            height: (shown.item ? shown.item.implicitHeight : 0) + 36

            Loader {
                id: shown
                x: 18
                y: 18
                width: parent.width - 36
                sourceComponent: area.model.content === LiveOutputPaneModel.Placeholder ? listening
                    : area.model.content === LiveOutputPaneModel.Note ? note : plain
            }
        }
    }

    Component {
        id: listening
        Column {
            objectName: "listening"
            spacing: 6
            Text {
                width: parent.width
                text: qsTr("In ascolto…")
                textFormat: Text.PlainText
                font.pixelSize: Fonts.callout
                font.weight: Font.Medium
                color: ThemeManager.secondaryLabel
            }
            Text {
                width: parent.width
                text: qsTr("La trascrizione comparirà qui mentre parlate.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.callout
                color: Qt.rgba(ThemeManager.secondaryLabel.r, ThemeManager.secondaryLabel.g,
                               ThemeManager.secondaryLabel.b, 0.3)
            }
        }
    }

    Component {
        id: note
        // Read-only: no line actions, highlight, owners or badge; its text can be selected.
        MarkdownNotes {
            objectName: "noteText"
            text: area.model.currentText
            selectable: true
        }
    }

    Component {
        id: plain
        TextEdit {
            objectName: "plainText"
            text: area.model.currentText
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: area.model.bodyPixelSize
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.85)
            selectionColor: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.3)
            selectedTextColor: ThemeManager.ink
        }
    }
}
