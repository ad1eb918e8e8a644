import QtQuick
import Norvane.Theme

// A project colour as a 12 x 12 tile with a 10-point dot, as in the menus.
Item {
    id: dot

    property string colorName

    implicitWidth: 12
    implicitHeight: 12

    Rectangle {
        x: 1
        y: 1
        width: 10
        height: 10
        radius: 5
        color: FolderColors.color(dot.colorName)
    }
}
