import QtQuick
import QtQuick.Shapes
import Norvane.Theme

// A dashed hairline across the full width: 3 on, 4 off.
Shape {
    id: divider

    implicitHeight: 1
    height: 1

    ShapePath {
        strokeColor: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.16)
        strokeWidth: 1
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        strokeStyle: ShapePath.DashLine
        dashPattern: [3, 4]
        dashOffset: 0
        startX: 0
        startY: 0.5

        PathLine {
            x: divider.width
            y: 0.5
        }
    }
}
