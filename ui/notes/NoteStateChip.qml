import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// The waiting or delegated state of a to-do; it shows the state only.
Control {
    id: chip

    property real textScale: 1
    property string symbol
    property string label

    readonly property color foreground: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.55)

    hoverEnabled: false
    leftPadding: 6
    rightPadding: 6
    topPadding: 2
    bottomPadding: 2
    baselineOffset: topPadding + text.y + text.baselineOffset

    contentItem: Row {
        spacing: 4

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 11 * chip.textScale
            height: width
            sourceSize.width: 11 * chip.textScale
            sourceSize.height: 11 * chip.textScale
            name: chip.symbol.length > 0 ? Icons.name(chip.symbol) : ""
            color: chip.foreground
        }
        Text {
            id: text
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            font.pixelSize: 11 * chip.textScale
            font.weight: Font.Medium
            color: chip.foreground
        }
    }

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.07)
    }
}
