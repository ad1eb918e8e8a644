import QtQuick
import Norvane.Theme

// The line a section shows when it has nothing.
Text {
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: Fonts.callout
    color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.26)
}
