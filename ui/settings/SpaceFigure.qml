import QtQuick
import Norvane.Theme

// One size figure of the audio space: the size above, its caption below.
Column {
    property string size
    property string caption
    property bool strong: false

    spacing: 2

    Text {
        text: parent.size
        textFormat: Text.PlainText
        font.pixelSize: Fonts.title3
        font.weight: parent.strong ? Font.Bold : Font.Normal
        color: parent.strong ? ThemeManager.ink : ThemeManager.secondaryLabel
    }
    Text {
        text: parent.caption
        textFormat: Text.PlainText
        font.pixelSize: Fonts.caption
        color: ThemeManager.secondaryLabel
    }
}
