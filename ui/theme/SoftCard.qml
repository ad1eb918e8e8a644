import QtQuick
import Norvane.Theme

// A card surface with the soft shadow that lifts while the pointer is over it.
Item {
    id: card

    default property alias content: surface.data
    property real padding: 14
    property real cornerRadius: 10
    property bool hovering: hover.hovered
    readonly property real contentWidth: width - 2 * padding

    implicitWidth: surface.childrenRect.width + 2 * padding
    implicitHeight: surface.childrenRect.height + 2 * padding

    SoftCardShadow {
        anchors.fill: parent
        cornerRadius: card.cornerRadius
        hovering: card.hovering
    }

    Rectangle {
        anchors.fill: parent
        radius: card.cornerRadius
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
    }

    Item {
        id: surface
        x: card.padding
        y: card.padding
        width: card.contentWidth
        height: card.height - 2 * card.padding
    }

    HoverHandler {
        id: hover
    }
}
