import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Notes

// One segment of the synced transcript: the speaker label at each change of speaker, then the
// line with its mark column, time chip and text. A click plays from the segment (a marked one
// from well before its moment).
Column {
    id: row

    required property int index
    required property string timeLabel
    required property string segmentText
    required property bool showSpeaker
    required property int speaker
    required property string speakerLabel
    required property bool marked
    required property bool active
    required property bool hovered
    required property string tooltip

    required property SyncedTranscriptModel transcript
    property var highlightTerms: []

    readonly property color otherSpeaker: Qt.rgba(0.85, 0.45, 0.30, 1)
    readonly property color ink: ThemeManager.ink
    readonly property color accent: ThemeManager.accent

    spacing: 2

    Text {
        objectName: "speakerLabel"
        visible: row.showSpeaker
        leftPadding: row.transcript.gutter ? 82 : 60
        topPadding: 6
        text: row.speakerLabel
        font.pixelSize: Fonts.caption
        font.weight: Font.DemiBold
        color: row.speaker === 1 /* me */ ? row.accent : row.otherSpeaker
    }

    T.AbstractButton {
        id: line
        objectName: "segmentLine"
        width: row.width
        implicitHeight: Math.max(textEdit.implicitHeight, chip.height) + 10
        hoverEnabled: true
        Accessible.name: row.timeLabel + " " + row.segmentText
        onHoveredChanged: hovered ? row.transcript.hoverEntered(row.index) : row.transcript.hoverLeft(row.index)
        onClicked: row.transcript.playRow(row.index)
        contentItem: Item {}

        background: Rectangle {
            radius: 6
            color: row.active ? Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.1)
                 : row.hovered ? Qt.rgba(row.ink.r, row.ink.g, row.ink.b, 0.05)
                 : row.marked ? Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.05)
                 : "transparent"
        }

        Row {
            x: 8
            y: 5
            width: parent.width - 16
            spacing: 10

            IconImage {
                visible: row.transcript.gutter
                width: 12
                height: Fonts.caption2 + 2
                sourceSize: Qt.size(Fonts.caption2, Fonts.caption2)
                name: Icons.name("bookmark.fill")
                color: row.accent
                // Unmarked rows keep the column, so every text starts at the same place.
                opacity: row.marked ? 1 : 0
            }
            Rectangle {
                id: chip
                width: 42
                height: chipText.implicitHeight + 4
                radius: height / 2
                color: Qt.rgba(row.accent.r, row.accent.g, row.accent.b, row.hovered || row.active ? 0.16 : 0.08)
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: row.timeLabel
                    font.pixelSize: Fonts.caption
                    font.weight: Font.Medium
                    color: row.accent
                }
            }
            TextEdit {
                id: textEdit
                objectName: "segmentText"
                width: parent.width - x
                // The line takes the clicks; the text only shows.
                enabled: false
                readOnly: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.pixelSize: 14 * ThemeManager.textScale
                color: row.active ? row.ink : Qt.rgba(row.ink.r, row.ink.g, row.ink.b, 0.75)
                HighlightedTextFormatter {
                    document: textEdit.textDocument
                    text: row.segmentText
                    terms: row.highlightTerms
                }
            }
        }

        HoverHandler { cursorShape: Qt.PointingHandCursor }
        QuickHelp {
            text: row.tooltip
            wide: row.marked
        }
    }
}
