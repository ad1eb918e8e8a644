import QtQuick
import Norvane.Theme

// The title of a page across meetings: large, serif, bold, in the preset's ink.
Text {
    font.family: "Noto Serif"
    font.pixelSize: Fonts.largeTitle
    font.weight: Font.Bold
    color: ThemeManager.ink
    textFormat: Text.PlainText
    elide: Text.ElideRight
}
