import QtQuick
import Norvane.Theme

// A bullet (with its dot) or a paragraph: the styled text without its time label, then the
// time chip when the host plays recordings.
Item {
    id: box

    required property Item notes
    required property Item row
    property bool bullet: false

    implicitHeight: Math.max(body.height, chip.item ? chip.y + chip.height : 0)

    Text {
        id: dot
        visible: box.bullet
        x: box.notes.bodyIndent
        y: body.baselineOffset - baselineOffset
        text: "•"
        font.pixelSize: 14 * box.notes.textScale
        color: ThemeManager.accent
    }

    NoteStyledText {
        id: body
        objectName: "rowText"
        x: box.notes.bodyIndent + (box.bullet ? dot.width + 8 : 0)
        width: Math.min(implicitWidth, box.width - x - (chip.item ? chip.item.implicitWidth + 8 : 0))
        styled: box.row.styled
        selectByMouse: box.notes.selectable
        font.pixelSize: 14 * box.notes.textScale
        color: box.notes.inkAt(box.bullet ? 0.85 : 0.72)
        lineGap: box.bullet ? 0 : 5 * box.notes.textScale
    }

    // Made only where the host plays recordings.
    Loader {
        id: chip
        active: box.row.hasTime && box.notes.seekEnabled
        x: body.x + body.width + 8
        y: body.baselineOffset - (item ? item.baselineOffset : 0)
        sourceComponent: NoteTimeChip {
            objectName: "timeChip"
            textScale: box.notes.textScale
            label: box.row.timeLabel
            onClicked: box.notes.seekRequested(box.row.time)
        }
    }
}
