import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme

// A page's symbol, title and subtitle, shown as written.
Column {
    id: header

    property string symbol
    property string title
    property string subtitle

    spacing: 8

    Row {
        spacing: 10
        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            name: Icons.name(header.symbol)
            color: ThemeManager.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            textFormat: Text.PlainText
            color: ThemeManager.ink
            font.family: "serif"
            font.pixelSize: Fonts.title
            font.weight: Font.Bold
        }
    }
    Text {
        width: header.width
        text: header.subtitle
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: ThemeManager.secondaryLabel
        font.pixelSize: Fonts.callout
    }
}
