import QtQuick
import Norvane.Theme

// A section title of the home screen: title-2 size, serif, bold, in the ink colour.
Text {
    font.family: "Noto Serif"
    font.pixelSize: Fonts.title2
    font.weight: Font.Bold
    color: ThemeManager.ink
}
