import QtQuick
import QtQuick.Controls
import Norvane.Theme

// A borderless icon button of the toolbar row, with its hover tip.
ToolButton {
    id: button

    property string symbol
    property string help

    flat: true
    icon.name: Icons.name(symbol)
    icon.width: 16
    icon.height: 16
    icon.color: ThemeManager.ink
    Accessible.name: help

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    QuickHelp {
        text: button.help
        below: true
        trailing: true
    }
}
