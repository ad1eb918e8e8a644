import QtQuick
import QtQuick.Templates as T
import Norvane.Theme

// The ordinary scroll bar for ScrollView and ListView: a capsule knob in the theme's knob
// colour, shown while scrolling. ScrollBar.vertical: TintedScrollBar {}
T.ScrollBar {
    id: control

    implicitWidth: orientation === Qt.Vertical ? 10 : 0
    implicitHeight: orientation === Qt.Horizontal ? 10 : 0
    padding: 1
    minimumSize: orientation === Qt.Horizontal ? height / Math.max(width, 1) : width / Math.max(height, 1)
    visible: policy !== T.ScrollBar.AlwaysOff

    contentItem: Item {
        implicitWidth: 8
        implicitHeight: 8
        opacity: control.policy === T.ScrollBar.AlwaysOn || (control.active && control.size < 1.0) ? 1 : 0

        Behavior on opacity {
            NumberAnimation { duration: 200 }
        }

        Rectangle {
            readonly property rect shape: ScrollerTint.knobShape(Qt.rect(0, 0, parent.width, parent.height))
            visible: shape.width > 0
            x: shape.x
            y: shape.y
            width: shape.width
            height: shape.height
            radius: Math.min(width, height) / 2
            color: ScrollerTint.knob
        }
    }
}
