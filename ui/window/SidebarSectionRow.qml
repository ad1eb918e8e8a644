import QtQuick
import Norvane.Theme
import Norvane.Window

// A section of the window (Home, actions, trash, …) with its count.
Item {
    id: item

    required property Item row
    readonly property real insetTop: row.first ? 10 : 3

    width: row.width
    implicitHeight: insetTop + box.height + 3
    Accessible.role: Accessible.Button
    Accessible.name: row.title

    Rectangle {
        id: box
        objectName: "sectionRow"
        x: 8
        y: item.insetTop
        width: parent.width - 16
        height: line.implicitHeight + 16
        radius: 10
        color: item.row.selected ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.16)
            : "transparent"
        border.width: item.row.current ? 1 : 0
        border.color: ThemeManager.accent

        Row {
            id: line
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 20
            spacing: 10

            Item {
                width: 22
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                ThemeIcon {
                    anchors.centerIn: parent
                    width: 15
                    height: 15
                    name: Icons.name(item.row.symbol)
                    color: ThemeManager.ink
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: line.width - 22 - 12 - badge.implicitWidth - 40
                text: item.row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Fonts.body
                color: ThemeManager.ink
            }
            SidebarCountBadge {
                id: badge
                objectName: "countBadge"
                anchors.verticalCenter: parent.verticalCenter
                count: item.row.count
            }
            // The chevron's place, kept so that the counts line up with the projects'.
            Item {
                width: 12
                height: 1
            }
        }

        TapHandler {
            onTapped: item.row.sidebar.navigation.activate(item.row.index)
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
