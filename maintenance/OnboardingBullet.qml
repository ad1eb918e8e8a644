import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme

// A symbol and a sentence, shown as written.
Row {
    id: bullet

    property string symbol
    property string text

    spacing: 12

    Item {
        width: 22
        height: 16
        IconImage {
            anchors.centerIn: parent
            width: 15
            height: 15
            name: Icons.name(bullet.symbol)
            color: ThemeManager.accent
        }
    }
    Text {
        width: bullet.width - 34
        text: bullet.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: ThemeManager.ink
        font.pixelSize: Fonts.body
    }
}
