import QtQuick
import Norvane.Theme

// The soft shadow under a card, stronger and lower while hovered: stacked rounded rings, drawn
// once for every card of the same blur and corner (see ShadowImages) and stretched to the card.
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
    BorderImage {
        readonly property int edge: Icons.shadowBorder(shadow.blur, shadow.cornerRadius)

        x: shadow.cornerRadius - edge
        y: shadow.offsetY + shadow.cornerRadius - edge
        width: shadow.width - 2 * shadow.cornerRadius + 2 * edge
        height: shadow.height - 2 * shadow.cornerRadius + 2 * edge
        border.left: edge
        border.right: edge
        border.top: edge
        border.bottom: edge
        source: Icons.shadow(shadow.blur, shadow.cornerRadius)
        opacity: shadow.strength / Icons.shadowStrength
    }
}
