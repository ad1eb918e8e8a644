import QtQuick
import Norvane.Theme
import Norvane.Actions

// The first line of a row: the action's text (struck through when done), then the owner and
// state controls and, for an action written by hand, the "a mano" badge. While the page
// selects, the controls take no click: a click anywhere on the row picks it.
Item {
    id: line

    required property ActionRowModel rowModel
    readonly property real textScale: ThemeManager.textScale
    property alias ownerControl: owner
    property alias stateControl: state
    property bool selecting: false

    implicitWidth: body.implicitWidth + 8 + chips.implicitWidth
    implicitHeight: Math.max(body.height, chips.implicitHeight)

    // The text takes the room it needs, up to what the controls leave, and the controls
    // follow it on the same line.
    Text {
        id: body
        objectName: "actionText"
        width: Math.max(0, Math.min(implicitWidth, line.width - 8 - chips.implicitWidth))
        text: line.rowModel.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        lineHeight: 1 + 3 / (Fonts.body * line.textScale * 1.2)
        font.pixelSize: Fonts.body * line.textScale
        font.strikeout: line.rowModel.done
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, line.rowModel.done ? 0.5 : 0.9)
    }
    Row {
        id: chips
        x: body.width + 8
        spacing: 8

        AssigneeChip {
            id: owner
            rowModel: line.rowModel
            enabled: !line.selecting
        }
        // Made only for an action that carries a state.
        Loader {
            id: state
            active: line.rowModel.state !== 0
            visible: active
            enabled: !line.selecting
            sourceComponent: StateChip {
                rowModel: line.rowModel
            }
        }
        Rectangle {
            objectName: "handBadge"
            visible: line.rowModel.handMade
            y: 2
            implicitWidth: badge.implicitWidth + 12
            implicitHeight: badge.implicitHeight + 2
            radius: height / 2
            color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.12)

            Text {
                id: badge
                anchors.centerIn: parent
                text: qsTr("a mano")
                font.pixelSize: 10 * line.textScale
                font.weight: Font.Medium
                color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.85)
            }
        }
    }
}
