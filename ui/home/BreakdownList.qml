import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Home

// The ranked rows of a breakdown card (at most eight, from the model): dot, label, value text,
// and a bar in proportion to the largest value; an empty list says so.
Column {
    id: list

    // breakdownRow values
    property var rows: []

    spacing: 11

    Text {
        objectName: "breakdownEmpty"
        visible: list.rows.length === 0
        width: list.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: Fonts.callout
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.26)
        text: qsTr("Niente in questo periodo.")
    }

    Repeater {
        model: list.rows

        delegate: Column {
            required property var modelData

            objectName: "breakdownRow"
            width: list.width
            spacing: 5

            RowLayout {
                width: parent.width
                spacing: 8

                Rectangle {
                    visible: modelData.hasDot
                    Layout.preferredWidth: 8
                    Layout.preferredHeight: 8
                    radius: 4
                    color: modelData.hasDot ? modelData.dot : "transparent"
                }
                Text {
                    objectName: "breakdownLabel"
                    Layout.fillWidth: true
                    Layout.rightMargin: 8
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.callout
                    color: ThemeManager.ink
                    text: modelData.label
                }
                Text {
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.caption
                    color: ThemeManager.secondaryLabel
                    text: modelData.text
                }
            }
            Rectangle {
                width: parent.width
                height: 6
                radius: 3
                color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)

                Rectangle {
                    objectName: "breakdownBar"
                    width: ChartGeometry.breakdownBarOf(modelData.fraction, parent.width)
                    height: parent.height
                    radius: 3
                    color: ThemeManager.accent
                }
            }
        }
    }
}
