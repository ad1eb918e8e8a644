import QtQuick
import Norvane.Theme

// A count followed by its unit, on one baseline.
Row {
    id: pair

    property int number: 0
    property string unit: ""
    property color color: ThemeManager.ink

    spacing: 3
    baselineOffset: figure.y + figure.baselineOffset

    Text {
        id: figure
        objectName: "numberUnitValue"
        textFormat: Text.PlainText
        font.pixelSize: Fonts.title3
        font.family: "Noto Serif"
        font.bold: true
        color: pair.color
        text: String(pair.number)
    }
    Text {
        anchors.baseline: figure.baseline
        textFormat: Text.PlainText
        font.pixelSize: Fonts.caption2
        color: ThemeManager.secondaryLabel
        text: pair.unit
    }
}
