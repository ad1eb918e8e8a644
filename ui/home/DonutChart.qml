import QtQuick
import QtQuick.Shapes
import Norvane.Theme
import Norvane.Home

// The share of each value as a ring segment, clockwise from 12 o'clock, over a faint full ring,
// with two texts in the hole. The angles come from ChartGeometry.
Item {
    id: donut

    property var values: []
    property var colors: []
    property string centerTop: ""
    property string centerBottom: ""

    readonly property var segments: ChartGeometry.segmentsOf(values)
    readonly property real diameter: 150
    readonly property real stroke: 20

    implicitWidth: diameter + stroke
    implicitHeight: diameter + 8

    // The ring's line is centred on the circle, so half of it lies outside the 150-point square:
    // the drawing gets room for it, and one multisampled layer smooths every arc.
    Item {
        id: rings
        width: donut.diameter + donut.stroke
        height: width
        anchors.centerIn: parent
        layer.enabled: true
        layer.samples: 4

        Shape {
            anchors.fill: parent
            ShapePath {
                fillColor: "transparent"
                strokeWidth: donut.stroke
                strokeColor: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.05)
                capStyle: ShapePath.FlatCap
                PathAngleArc {
                    centerX: rings.width / 2
                    centerY: rings.height / 2
                    radiusX: donut.diameter / 2
                    radiusY: donut.diameter / 2
                    startAngle: 0
                    sweepAngle: 360
                }
            }
        }

        Repeater {
            model: donut.segments

            delegate: Shape {
                id: segment

                required property var modelData
                required property int index
                readonly property alias arc: arc

                objectName: "donutSegment"
                anchors.fill: parent
                ShapePath {
                    fillColor: "transparent"
                    strokeWidth: donut.stroke
                    strokeColor: segment.index < donut.colors.length ? donut.colors[segment.index] : ThemeManager.accent
                    capStyle: ShapePath.FlatCap
                    PathAngleArc {
                        id: arc
                        centerX: rings.width / 2
                        centerY: rings.height / 2
                        radiusX: donut.diameter / 2
                        radiusY: donut.diameter / 2
                        startAngle: segment.modelData.startAngle
                        sweepAngle: segment.modelData.sweepAngle
                    }
                }
            }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 2

        Text {
            objectName: "donutCenterTop"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            font.pixelSize: Fonts.title3
            font.family: "Noto Serif"
            font.bold: true
            color: ThemeManager.ink
            text: donut.centerTop
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            font.pixelSize: Fonts.caption2
            color: ThemeManager.secondaryLabel
            text: donut.centerBottom
        }
    }
}
