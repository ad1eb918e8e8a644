import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// One AI choice: a symbol, a title and a subtitle (shown as written) and a radio mark.
AbstractButton {
    id: option

    property bool selected
    property string subtitle
    property string symbol

    padding: 16
    Accessible.name: text

    contentItem: Row {
        spacing: 14
        Item {
            width: 28
            height: 22
            IconImage {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: Icons.name(option.symbol)
                color: option.selected ? ThemeManager.accent : ThemeManager.secondaryLabel
            }
        }
        Column {
            width: option.availableWidth - 28 - 14 - 18 - 14
            spacing: 4
            Text {
                text: option.text
                textFormat: Text.PlainText
                color: ThemeManager.ink
                font.pixelSize: Fonts.headline
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                text: option.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: ThemeManager.secondaryLabel
                font.pixelSize: Fonts.callout
            }
        }
        IconImage {
            width: 18
            height: 18
            name: Icons.name(option.selected ? "checkmark.circle.fill" : "circle")
            color: option.selected ? ThemeManager.accent
                                   : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.2)
        }
    }
    background: Rectangle {
        radius: 12
        color: option.selected ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.08)
                               : ThemeManager.card
        border.width: option.selected ? 1.5 : 1
        border.color: option.selected ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.5)
                                      : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
