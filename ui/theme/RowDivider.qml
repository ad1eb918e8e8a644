import QtQuick
import Norvane.Theme

// The thin line between the rows of a card, starting where the row texts start.
Item {
    implicitHeight: 1
    width: parent ? parent.width : 0

    Rectangle {
        x: 14
        width: parent.width - 14
        height: 1
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
    }
}
