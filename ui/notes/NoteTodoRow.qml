import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// An action line: checkbox, text, badge, state, owner, due date, time chip and delete. The
// controls call the renderer with the row's line; the row itself changes nothing.
Item {
    id: box

    required property Item notes
    required property Item row

    readonly property real textScale: notes.textScale
    readonly property int line: row.line
    readonly property bool hovered: notes.renderModel.hoveredLine === line
    readonly property real textBaseline: body.y + body.baselineOffset

    implicitHeight: Math.max(body.height, check.y + check.height, trailing.y + trailing.height)

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: box.notes.deleteEnabled
        onTapped: box.notes.openRowMenu(box.line)
    }

    AbstractButton {
        id: check
        objectName: "todoCheck"
        x: box.notes.bodyIndent
        y: box.textBaseline - height / 2 - 4.5 * box.textScale
        enabled: box.notes.toggleEnabled
        // Hover goes on to the row: the renderer follows the pointer (HoverPassThrough).
        hoverEnabled: false
        padding: 0
        Accessible.role: Accessible.CheckBox
        Accessible.checked: box.row.done
        Accessible.name: box.row.styled.text
        onClicked: box.notes.toggleTodo(box.line)

        contentItem: IconImage {
            width: 15 * box.textScale
            height: width
            sourceSize.width: 15 * box.textScale
            sourceSize.height: 15 * box.textScale
            name: Icons.name(box.row.done ? "largecircle.fill.circle" : "circle")
            color: box.row.done ? ThemeManager.accent : box.notes.inkAt(0.35)
        }
        background: Item {}

        HoverHandler {
            enabled: check.enabled
            cursorShape: Qt.PointingHandCursor
        }
        FocusRing {
            cornerRadius: width / 2
        }
    }

    NoteStyledText {
        id: body
        objectName: "rowText"
        x: check.x + check.width + 8
        width: Math.min(implicitWidth, box.width - x - (trailing.width > 0 ? trailing.width + 8 : 0))
        styled: box.row.styled
        selectByMouse: box.notes.selectable
        font.pixelSize: 14 * box.textScale
        font.strikeout: box.row.done
        color: box.notes.inkAt(0.85)
    }

    NoteTodoControls {
        id: trailing
        x: body.x + body.width + 8
        notes: box.notes
        row: box.row
        textBaseline: box.textBaseline
        hovered: box.hovered
    }
}
