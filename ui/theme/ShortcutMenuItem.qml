import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme

// A menu item that shows the keys of its command at its trailing edge, as desktop menus do.
// The keys come from `shortcutHint`, or from a `hint` text its action carries; the shortcut
// itself lives elsewhere (a window-wide Shortcut), so that it works before the menu opened.
ThemedMenuItem {
    id: item

    property string shortcutHint: ""
    readonly property string hint: action && action.hint ? action.hint : shortcutHint

    contentItem: RowLayout {
        spacing: 24

        IconLabel {
            Layout.fillWidth: true
            spacing: item.spacing
            mirrored: item.mirrored
            display: item.display
            alignment: Qt.AlignLeft
            icon: item.icon
            text: item.text
            font: item.font
            color: item.palette.windowText
        }
        Text {
            objectName: "shortcutHint"
            visible: item.hint.length > 0
            text: item.hint
            textFormat: Text.PlainText
            font.pixelSize: Fonts.caption
            color: Qt.rgba(item.palette.windowText.r, item.palette.windowText.g, item.palette.windowText.b, 0.55)
        }
    }
}
