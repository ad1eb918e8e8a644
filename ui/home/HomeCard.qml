import QtQuick
import Norvane.Theme

// The card surface of the home screen: the card colour, a hairline border over the content
// and the soft shadow.
Item {
    id: card

    default property alias content: holder.data

    // To the content's bottom: content placed below the card's top ("y: 16") counts its offset
    // too, or its last line is cut by the card's edge.
    implicitHeight: Math.max(0, holder.childrenRect.y) + holder.childrenRect.height

    SoftCardShadow {
        anchors.fill: parent
        cornerRadius: 12
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: ThemeManager.card
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
    }
}
