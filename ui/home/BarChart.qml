import QtQuick
import Norvane.Theme
import Norvane.Home

// The meeting hours per bin: one rounded bar per bin over its label, the value above it. The
// heights come from ChartGeometry; the chart fills the size it is given.
Item {
    id: chart

    // chartBin values: label, value (hours), valueText
    property var bins: []
    property color accent: ThemeManager.accent

    readonly property var bars: ChartGeometry.barsOf(bins, height)
    readonly property real columnWidth: bars.length > 0 ? (width - 8 * (bars.length - 1)) / bars.length : 0

    Row {
        anchors.fill: parent
        spacing: 8

        Repeater {
            model: chart.bars

            delegate: Column {
                required property var modelData
                required property int index

                // Bottom-aligned: the flexible space above pushes the value, bar and label down.
                anchors.bottom: parent.bottom
                width: chart.columnWidth
                spacing: 5

                Text {
                    objectName: "barValue"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.caption2
                    color: ThemeManager.secondaryLabel
                    text: modelData.text
                }
                Rectangle {
                    objectName: "bar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 68)
                    height: modelData.height
                    radius: 6
                    color: Qt.rgba(chart.accent.r, chart.accent.g, chart.accent.b, 0.85)
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Fonts.caption2
                    color: ThemeManager.secondaryLabel
                    text: modelData.label
                }
            }
        }
    }
}
