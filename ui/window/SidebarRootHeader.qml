import QtQuick
import Norvane.Theme
import Norvane.Window

// "Registrazioni": the heading of the meetings outside any project, where a dropped meeting
// leaves its project.
Item {
    id: item

    required property Item row

    width: row.width
    implicitHeight: 10 + box.height + 2

    Rectangle {
        id: box
        objectName: "rootHeader"
        x: 8
        y: 10
        width: parent.width - 16
        height: label.implicitHeight + 14
        radius: 10
        color: item.row.dropTarget ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.22)
            : "transparent"

        Text {
            id: label
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: item.row.title
            textFormat: Text.PlainText
            font.pixelSize: Fonts.subheadline
            font.weight: Font.DemiBold
            color: ThemeManager.secondaryLabel
        }

        SidebarDropArea {
            objectName: "rootDropArea"
            anchors.fill: parent
            sidebar: item.row.sidebar
            root: true
        }
    }
}
