import QtQuick
import Norvane.Theme

// A title, a heading with its gutter mark and rule, or a sub-heading.
Column {
    id: box

    required property Item notes
    required property Item row
    property string kind: "heading"

    readonly property real textScale: notes.textScale

    topPadding: kind === "heading" ? 20 : kind === "subheading" ? 12 : 0
    bottomPadding: kind === "title" ? 10 : 0
    spacing: 6

    Item {
        width: box.width
        height: text.height

        Text {
            visible: box.kind === "heading"
            width: box.notes.bodyIndent
            y: text.baselineOffset - baselineOffset
            text: "#"
            font.pixelSize: 15 * box.textScale
            color: box.notes.inkAt(0.25)
        }

        NoteStyledText {
            id: text
            objectName: "rowText"
            x: box.kind === "title" ? 0 : box.notes.bodyIndent
            width: Math.min(implicitWidth, parent.width - x)
            styled: box.row.styled
            selectByMouse: box.notes.selectable
            timesPlay: box.notes.seekEnabled
            onTimeActivated: seconds => box.notes.seekRequested(seconds)
            font.family: box.kind === "title" ? "serif" : Qt.application.font.family
            font.pixelSize: (box.kind === "title" ? 26 : box.kind === "heading" ? 17 : 15) * box.textScale
            font.weight: box.kind === "subheading" ? Font.DemiBold : Font.Bold
            color: box.kind === "subheading" ? box.notes.inkAt(0.9) : box.notes.inkAt(1)
        }
    }

    Rectangle {
        visible: box.kind === "heading"
        x: box.notes.bodyIndent
        width: box.width - x
        height: 1
        color: box.notes.inkAt(0.08)
    }
}
