import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme

// A small symbol that acts as a button.
T.AbstractButton {
    id: control

    property string symbol
    property color tint: ThemeManager.secondaryLabel
    property int size: 11
    property string accessibleName

    implicitWidth: 20
    implicitHeight: 20
    focusPolicy: Qt.NoFocus
    Accessible.name: accessibleName

    contentItem: Item {
        IconImage {
            anchors.centerIn: parent
            width: control.size
            height: control.size
            name: Icons.name(control.symbol)
            color: control.tint
        }
    }
    background: Item {}

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {}
}
