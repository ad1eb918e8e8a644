import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Actions

// The first line of a row: the action's text (struck through when done), then the owner and
// state controls and, for an action written by hand, the "a mano" badge.
RowLayout {
    id: line

    required property ActionRowModel rowModel
    readonly property real textScale: ThemeManager.textScale
    property alias ownerControl: owner
    property alias stateControl: state

    spacing: 8

    Text {
        id: body
        objectName: "actionText"
        Layout.fillWidth: true
        Layout.maximumWidth: implicitWidth
        Layout.alignment: Qt.AlignTop
        text: line.rowModel.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        lineHeight: 1 + 3 / (Fonts.body * line.textScale * 1.2)
        font.pixelSize: Fonts.body * line.textScale
        font.strikeout: line.rowModel.done
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, line.rowModel.done ? 0.5 : 0.9)
    }
    AssigneeChip {
        id: owner
        rowModel: line.rowModel
        Layout.alignment: Qt.AlignTop
    }
    StateChip {
        id: state
        rowModel: line.rowModel
        Layout.alignment: Qt.AlignTop
    }
    Rectangle {
        objectName: "handBadge"
        visible: line.rowModel.handMade
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 2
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
