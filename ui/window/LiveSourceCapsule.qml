import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme

// One audio source: its symbol and label, and whether sound arrives from it.
Rectangle {
    id: tag

    property string symbol
    property string label
    property bool active: false
    readonly property color green: ThemeManager.dark ? "#30D158" : "#34C759"
    readonly property color foreground: active ? ThemeManager.ink : ThemeManager.secondaryLabel

    objectName: "sourceTag"
    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 14
    radius: height / 2
    color: active ? Qt.rgba(green.r, green.g, green.b, 0.14)
                  : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.05)
    border.width: 1
    border.color: active ? Qt.rgba(green.r, green.g, green.b, 0.4)
                         : Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6

        IconImage {
            Layout.preferredWidth: 13
            Layout.preferredHeight: 13
            name: tag.symbol.length > 0 ? Icons.name(tag.symbol) : ""
            color: tag.foreground
        }
        Text {
            text: tag.label
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            font.weight: Font.Medium
            color: tag.foreground
        }
        Text {
            objectName: "sourceState"
            text: tag.active ? qsTr("rilevato") : qsTr("in attesa…")
            textFormat: Text.PlainText
            font.pixelSize: Fonts.caption
            color: tag.active ? tag.green : ThemeManager.secondaryLabel
        }
    }
}
