import QtQuick
import Norvane.Theme

// A rounded card of rows; its children stack with no spacing and fill its width.
Rectangle {
    id: card

    default property alias content: column.data

    implicitHeight: column.implicitHeight
    radius: 12
    color: ThemeManager.card
    border.width: 1
    border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)

    Column {
        id: column
        width: card.width
        spacing: 0
    }
}
