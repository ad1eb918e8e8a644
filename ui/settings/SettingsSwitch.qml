import QtQuick
import QtQuick.Templates as T
import Norvane.Theme

// The on/off switch of a toggle row, in the row's tint. It reports a press through toggled()
// and leaves its state to the row's binding.
T.Switch {
    id: control

    property color tint: ThemeManager.accent

    implicitWidth: 32
    implicitHeight: 18
    padding: 0
    checkable: false
    Accessible.name: ""

    onClicked: control.toggled()

    indicator: Rectangle {
        width: 32
        height: 18
        radius: 9
        color: control.checked ? control.tint
                               : Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.18)

        Behavior on color {
            ColorAnimation { duration: 120 }
        }

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 14
            height: 14
            radius: 7
            color: "white"

            Behavior on x {
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }
        }
    }

    contentItem: Item {}
}
