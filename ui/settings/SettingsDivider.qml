import QtQuick
import Norvane.Theme

// A divider between the blocks of a page, with 6 points above and below.
Item {
    width: parent ? parent.width : 0
    height: 13

    Rectangle {
        y: 6
        width: parent.width
        height: 1
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
    }
}
