import QtQuick
import Norvane.Theme

// Explanatory text of a page: callout and secondary, or with `caption` the smaller, fainter
// note under a field. It wraps over as many lines as it needs.
Text {
    property bool caption: false

    width: parent ? parent.width : implicitWidth
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: caption ? Fonts.caption : Fonts.callout
    color: caption ? Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.4)
                   : ThemeManager.secondaryLabel
}
