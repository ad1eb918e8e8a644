import QtQuick
import Norvane.Theme

// A heading inside a page, in the headline style. Callers pass translated text.
Text {
    width: parent ? parent.width : implicitWidth
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: Fonts.headline
    font.weight: Font.DemiBold
    color: ThemeManager.ink
}
