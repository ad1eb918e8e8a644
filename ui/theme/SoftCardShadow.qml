import QtQuick
import Norvane.Theme

// The soft shadow under a card, stronger and lower while hovered. Drawn as stacked rounded
// rectangles, which every scene graph backend renders.
Item {
    id: shadow

    property bool hovering: false
    property real cornerRadius: 10

    property real strength: ThemeManager.dark ? (hovering ? 0.3 : 0.2) : (hovering ? 0.1 : 0.05)
    readonly property real blur: ThemeManager.dark ? 12 : 16
    property real offsetY: hovering ? 6 : 4

    Behavior on strength {
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }
    Behavior on offsetY {
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }

    // Each ring adds 1/8 of the strength, so the shadow is darkest (its full strength) at the
    // card's edge and fades out over the blur radius.
    Repeater {
        model: 8
        Rectangle {
            required property int index
            readonly property real spread: shadow.blur * (index + 1) / 8
            x: -spread
            y: shadow.offsetY - spread
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.cornerRadius + spread
            color: Qt.rgba(0, 0, 0, shadow.strength / 8)
        }
    }
}
