import QtQuick
import Norvane.Theme

// A titled card of the statistics page: the card colour, a faint border and the soft shadow.
Item {
    id: card

    property string title: ""
    property real padding: 18
    property real spacing: 14
    default property alias content: body.data
    readonly property real contentWidth: width - 2 * padding

    implicitHeight: column.implicitHeight + 2 * padding

    SoftCardShadow {
        anchors.fill: parent
        cornerRadius: 14
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
    }

    Column {
        id: column
        x: card.padding
        y: card.padding
        width: card.contentWidth
        spacing: card.spacing

        Text {
            visible: card.title.length > 0
            width: parent.width
            textFormat: Text.PlainText
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
            color: ThemeManager.ink
            text: card.title
        }
        Item {
            id: body
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
    }
}
