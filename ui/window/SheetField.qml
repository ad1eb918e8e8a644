import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Norvane.Theme

// The one text field of a sheet, in the rounded-border style; Return runs the sheet's action.
TextField {
    Layout.fillWidth: true
    font.pixelSize: Fonts.body
    color: ThemeManager.ink
    placeholderTextColor: ThemeManager.secondaryLabel
    selectByMouse: true
    background: Rectangle {
        radius: 6
        color: ThemeManager.background
        border.width: 1
        border.color: parent.activeFocus ? ThemeManager.accent
                                         : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.2)
    }
}
