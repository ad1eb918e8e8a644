import QtQuick
import QtQuick.Layouts
import Norvane.Theme

// An explanation under a sheet's title, in the secondary colour, wrapping as it needs.
Text {
    Layout.fillWidth: true
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: Fonts.callout
    color: ThemeManager.secondaryLabel
}
