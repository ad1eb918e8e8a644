import QtQuick
import Norvane.Theme

// The keyboard-focus ring of a control that draws its own background: an accent outline just
// outside it, shown while the control has the focus from the keyboard (Tab, the arrows), never
// for a mouse press.
Rectangle {
    property Item control: parent
    property real cornerRadius: 8

    anchors.fill: parent
    anchors.margins: -2
    radius: cornerRadius + 2
    color: "transparent"
    border.width: 2
    border.color: ThemeManager.accent
    visible: control !== null && control.visualFocus === true
    z: 100
}
