import QtQuick
import QtQuick.Controls
import Norvane.Theme

// The controls after a to-do's text, in their order; each sits on the text's first textBaseline.
Item {
    id: controls

    required property Item notes
    required property Item row
    property real textBaseline: 0
    property bool hovered: false

    readonly property real textScale: notes.textScale
    readonly property int line: row.line

    width: strip.width
    height: strip.height

    Row {
        id: strip
        spacing: 8

        // The badge, the state and the time are made only on the rows that show them.
        Loader {
            active: controls.notes.todoBadge.length > 0
            visible: active
            y: controls.textBaseline - (item ? item.baselineOffset : 0)
            sourceComponent: Control {
                objectName: "todoBadge"
                hoverEnabled: false
                leftPadding: 6
                rightPadding: 6
                topPadding: 1
                bottomPadding: 1
                contentItem: Text {
                    text: controls.notes.todoBadge
                    textFormat: Text.PlainText
                    font.pixelSize: 10 * controls.textScale
                    font.weight: Font.Medium
                    color: controls.notes.accentAt(0.85)
                }
                background: Rectangle {
                    radius: height / 2
                    color: controls.notes.accentAt(0.12)
                }
            }
        }

        Loader {
            active: controls.row.stateLabel.length > 0
            visible: active
            y: controls.textBaseline - (item ? item.baselineOffset : 0)
            sourceComponent: NoteStateChip {
                objectName: "stateChip"
                textScale: controls.textScale
                symbol: controls.row.stateSymbol
                label: controls.row.stateLabel
            }
        }

        NoteHoverButton {
            id: owner
            objectName: "ownerButton"
            visible: controls.notes.ownerEnabled
            shown: controls.hovered
            y: controls.textBaseline - baselineOffset
            textScale: controls.textScale
            symbol: controls.row.hasOwner ? "person.fill" : "person.badge.plus"
            tint: controls.row.hasOwner ? controls.notes.accentAt(0.7) : controls.notes.inkAt(0.3)
            help: controls.row.hasOwner ? qsTr("Cambia responsabile") : qsTr("Assegna un responsabile")
            onClicked: controls.notes.openOwnerPicker(controls.line, owner, controls.row.owner)
        }

        NoteDueChip {
            id: due
            objectName: "dueChip"
            visible: controls.row.hasDue
            interactive: controls.notes.dueEnabled
            y: controls.textBaseline - baselineOffset
            textScale: controls.textScale
            label: controls.row.dueLabel
            overdue: controls.row.overdue
            onClicked: controls.notes.openDatePicker(controls.line, due, controls.row.due, controls.row.dueHasTime)
        }

        NoteHoverButton {
            id: addDue
            objectName: "addDueButton"
            visible: !controls.row.hasDue && controls.notes.dueEnabled
            shown: controls.hovered
            y: controls.textBaseline - baselineOffset
            textScale: controls.textScale
            symbol: "calendar"
            help: qsTr("Aggiungi scadenza")
            onClicked: controls.notes.openDatePicker(controls.line, addDue, null, false)
        }

        Loader {
            active: controls.row.hasTime && controls.notes.seekEnabled
            visible: active
            y: controls.textBaseline - (item ? item.baselineOffset : 0)
            sourceComponent: NoteTimeChip {
                objectName: "timeChip"
                textScale: controls.textScale
                label: controls.row.timeLabel
                onClicked: controls.notes.seekRequested(controls.row.time)
            }
        }

        NoteHoverButton {
            objectName: "deleteButton"
            visible: controls.notes.deleteEnabled
            shown: controls.hovered
            y: controls.textBaseline - baselineOffset
            textScale: controls.textScale
            symbol: "trash"
            help: qsTr("Elimina azione")
            onClicked: controls.notes.renderModel.askDelete(controls.line)
        }
    }
}
