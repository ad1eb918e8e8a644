import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// One row of a filter's popover: its symbol, title and, on the current choice, a checkmark.
AbstractButton {
    id: row

    property string title
    property string symbol
    property bool on: false

    width: parent ? Math.max(implicitWidth, parent.width - 12) : implicitWidth
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    Accessible.name: title

    contentItem: Row {
        spacing: 8

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            symbolName: row.symbol
            size: 13
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.6)
        }
        Text {
            id: titleText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(implicitWidth, row.availableWidth - 16 - 8 - 8 - 12)
            text: row.title
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout * ThemeManager.textScale
            color: ThemeManager.ink
        }
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.on
            symbolName: "checkmark"
            size: 12
            color: ThemeManager.accent
        }
    }

    background: Rectangle {
        radius: 6
        color: row.hovered ? Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06) : "transparent"
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
