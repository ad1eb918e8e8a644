import QtQuick
import Norvane.Notes

// One row of the renderer: the component of its kind, on the focus background when its line
// is the focus line.
Item {
    id: entry

    required property Item notes
    required property int index
    required property int line
    required property string kind
    required property bool done
    required property styledLine styled
    required property bool hasTime
    required property real time
    required property string timeLabel
    required property bool isAction
    required property bool hasDue
    required property var due
    required property bool dueHasTime
    required property string dueLabel
    required property bool overdue
    required property string stateLabel
    required property string stateSymbol
    required property string owner
    required property bool hasOwner

    readonly property bool focused: line === notes.focusLine

    objectName: "noteRow"
    implicitHeight: content.height + (focused ? 12 : 0)

    Rectangle {
        anchors.fill: parent
        radius: 8
        visible: entry.focused
        color: entry.notes.accentAt(0.12 + 0.22 * entry.notes.glow)
    }

    Loader {
        id: content
        x: entry.focused ? 8 : 0
        y: entry.focused ? 6 : 0
        width: entry.width - 2 * x
        sourceComponent: entry.kind === "todo" ? todo
                         : entry.kind === "bullet" || entry.kind === "paragraph" ? text
                         : heading
    }

    Component {
        id: heading
        NoteHeadingRow {
            notes: entry.notes
            row: entry
            kind: entry.kind
        }
    }

    Component {
        id: text
        NoteTextRow {
            notes: entry.notes
            row: entry
            bullet: entry.kind === "bullet"
        }
    }

    Component {
        id: todo
        NoteTodoRow {
            notes: entry.notes
            row: entry
        }
    }
}
