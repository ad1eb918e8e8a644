import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// The due date of a to-do as a capsule, orange once overdue. Interactive, it opens the
// note's date popover; otherwise it only shows the date.
AbstractButton {
    id: chip

    property real textScale: 1
    property string label
    property bool overdue: false
    property color accent: ThemeManager.accent
    property bool interactive: false

    readonly property color tint: overdue ? Qt.rgba(0.86, 0.52, 0.09, 1) : accent

    enabled: interactive
    // Hover goes on to the row: the renderer follows the pointer (HoverPassThrough).
    hoverEnabled: false
    leftPadding: 6
    rightPadding: 6
    topPadding: 2
    bottomPadding: 2
    baselineOffset: topPadding + text.y + text.baselineOffset
    Accessible.name: label

    contentItem: Row {
        spacing: 3

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 11 * chip.textScale
            height: width
            sourceSize.width: 11 * chip.textScale
            sourceSize.height: 11 * chip.textScale
            name: Icons.name("calendar")
            color: chip.tint
        }
        Text {
            id: text
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            font.pixelSize: 11 * chip.textScale
            font.weight: Font.Medium
            color: chip.tint
        }
    }

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.12)
    }

    HoverHandler {
        enabled: chip.interactive
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {}
}
