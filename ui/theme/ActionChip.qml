import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Shapes
import Norvane.Theme

// The owner and due-date chips of the new-action sheet: filled when a value is set, dashed
// and faint when not.
AbstractButton {
    id: chip

    property string symbol: ""
    property bool filled: false
    readonly property color foreground: filled ? ThemeManager.accent
                                               : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.5)

    leftPadding: 9
    rightPadding: 9
    topPadding: 5
    bottomPadding: 5

    contentItem: Row {
        spacing: 5

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            name: Icons.name(chip.symbol)
            color: chip.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            font.pixelSize: Fonts.caption
            font.weight: Font.Medium
            color: chip.foreground
            maximumLineCount: 1
        }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: chip.filled ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.12)
                               : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.04)
        }

        Shape {
            objectName: "dashedBorder"
            anchors.fill: parent
            visible: !chip.filled
            ShapePath {
                strokeWidth: 1
                strokeColor: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.15)
                strokeStyle: ShapePath.DashLine
                dashPattern: [3, 2]
                fillColor: "transparent"
                readonly property real r: (chip.height - 1) / 2
                startX: r + 0.5
                startY: 0.5
                PathLine { x: chip.width - 0.5 - (chip.height - 1) / 2; y: 0.5 }
                PathArc {
                    x: chip.width - 0.5 - (chip.height - 1) / 2; y: chip.height - 0.5
                    radiusX: (chip.height - 1) / 2; radiusY: radiusX
                }
                PathLine { x: (chip.height - 1) / 2 + 0.5; y: chip.height - 0.5 }
                PathArc {
                    x: (chip.height - 1) / 2 + 0.5; y: 0.5
                    radiusX: (chip.height - 1) / 2; radiusY: radiusX
                }
            }
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {}
}
