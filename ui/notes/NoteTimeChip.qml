import QtQuick
import QtQuick.Controls
import Norvane.Theme

// The time chip of a row: plays the recording from that second.
AbstractButton {
    id: chip

    property real textScale: 1
    property string label

    readonly property color accent: ThemeManager.accent

    // Hover goes on to the row: the renderer follows the pointer (HoverPassThrough).
    hoverEnabled: false
    leftPadding: 5
    rightPadding: 5
    topPadding: 1
    bottomPadding: 1
    Accessible.name: qsTr("Ascolta il punto della registrazione da cui viene")

    contentItem: Text {
        text: chip.label
        textFormat: Text.PlainText
        font.pixelSize: 11 * chip.textScale
        font.weight: Font.Medium
        font.family: "monospace"
        color: chip.accent
    }

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(chip.accent.r, chip.accent.g, chip.accent.b, 0.10)
        border.width: 1
        border.color: Qt.rgba(chip.accent.r, chip.accent.g, chip.accent.b, 0.25)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    QuickHelp {
        text: qsTr("Ascolta il punto della registrazione da cui viene")
        below: true
        trailing: true
    }

    FocusRing {}
}
