import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Norvane.Theme

// A modal dialog centred over its window, on a card of the theme with its title on top. The
// stock card takes the window's palette, which a window of its own (the settings) does not
// set: a dark theme's text then stood on white.
Dialog {
    id: dialog

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        color: ThemeManager.card
        radius: 10
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
    }

    header: Text {
        visible: text.length > 0
        topPadding: 16
        // In line with the message under it.
        leftPadding: dialog.leftPadding
        rightPadding: dialog.rightPadding
        text: dialog.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.body
        font.weight: Font.DemiBold
        color: ThemeManager.ink
    }
}
