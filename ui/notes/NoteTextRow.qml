import QtQuick
import Norvane.Theme

// A bullet (with its dot) or a paragraph: the styled text, its time labels chips where they
// stand that play the recording from there when the host plays recordings.
Item {
    id: box

    required property Item notes
    required property Item row
    property bool bullet: false

    implicitHeight: body.height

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
        width: Math.min(implicitWidth, box.width - x)
        styled: box.row.styled
        selectByMouse: box.notes.selectable
        timesPlay: box.notes.seekEnabled
        font.pixelSize: 14 * box.notes.textScale
        color: box.notes.inkAt(box.bullet ? 0.85 : 0.72)
        lineGap: box.bullet ? 0 : 5 * box.notes.textScale
        onTimeActivated: seconds => box.notes.seekRequested(seconds)
    }
}
