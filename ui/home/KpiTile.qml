import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme

// One key figure: its symbol, the value (a text, or the item given as content) and a caption.
StatCard {
    id: tile

    property string symbol: ""
    property string value: ""
    property string caption: ""
    default property alias valueContent: custom.data

    padding: 16
    spacing: 0

    Column {
        width: tile.contentWidth
        spacing: 6

        IconImage {
            name: Icons.name(tile.symbol)
            sourceSize: Qt.size(12, 12)
            color: ThemeManager.accent
        }
        Text {
            objectName: "kpiValue"
            visible: custom.children.length === 0
            width: parent.width
            textFormat: Text.PlainText
            font.pixelSize: Fonts.title
            font.family: "Noto Serif"
            font.bold: true
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Fonts.title / 2
            color: ThemeManager.ink
            text: tile.value
        }
        Item {
            id: custom
            visible: children.length > 0
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
        Text {
            objectName: "kpiCaption"
            width: parent.width
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
            text: tile.caption
        }
    }
}
