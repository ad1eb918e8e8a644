import QtQuick
import Norvane.Theme

Column {
    id: section

    property string title
    default property alias content: body.data

    width: parent ? parent.width : 0
    spacing: 10

    Text {
        text: section.title
        font.pixelSize: Fonts.title3
        font.weight: Font.DemiBold
        color: ThemeManager.ink
    }
    Item {
        id: body
        width: parent.width
        implicitHeight: childrenRect.height
        height: implicitHeight
    }
}
