import QtQuick
import Norvane.Theme
import Norvane.Window

// A project: its colour, name and count; opens its page, expands, takes drops, drags by its handle.
Item {
    id: item

    required property Item row
    readonly property color tint: row.colorName.length > 0 ? FolderColors.color(row.colorName) : ThemeManager.secondaryLabel

    function openMenu() {
        row.projectMenu.openFor(row, box)
    }

    width: row.width
    implicitHeight: box.height + 4
    Accessible.role: Accessible.Button
    Accessible.name: row.title

    Rectangle {
        id: box
        objectName: "projectRow"
        x: 8
        y: 2
        width: parent.width - 16
        height: Math.max(22, name.implicitHeight) + 14
        radius: 10
        color: item.row.dropTarget ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.22)
            : item.row.selected ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.12)
            : "transparent"
        border.width: item.row.current ? 1 : 0
        border.color: ThemeManager.accent

        TapHandler {
            onTapped: item.row.sidebar.navigation.activate(item.row.index)
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: item.openMenu()
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
            onHoveredChanged: item.row.sidebar.drop.hoverProject(item.row.project, hovered)
        }

        SidebarDragSource {
            id: handle
            objectName: "projectHandle"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            enabled: item.row.hovered
            onStarted: payload = item.row.sidebar.drop.startProjectDrag(item.row.project)

            DragDots {
                anchors.centerIn: parent
                visible: item.row.hovered
                tint: item.tint
            }
            ThemeIcon {
                anchors.centerIn: parent
                visible: !item.row.hovered
                width: 15
                height: 15
                name: Icons.name(item.row.colorName.length > 0 ? "folder.fill" : "folder")
                color: item.tint
            }
        }

        Text {
            id: name
            anchors.left: handle.right
            anchors.leftMargin: 10
            anchors.right: pageButton.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: item.row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
            color: ThemeManager.ink
        }

        SidebarIconButton {
            id: pageButton
            anchors.right: badge.left
            anchors.rightMargin: badge.visible ? 10 : 0
            anchors.verticalCenter: parent.verticalCenter
            symbol: "chart.bar.doc.horizontal"
            tint: item.row.selected ? ThemeManager.accent : ThemeManager.secondaryLabel
            accessibleName: qsTr("Pagina del progetto")
            onClicked: item.row.sidebar.navigation.activate(item.row.index)
        }

        SidebarCountBadge {
            id: badge
            anchors.right: chevron.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            count: item.row.count
        }

        SidebarIconButton {
            id: chevron
            objectName: "expandButton"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            symbol: item.row.expanded ? "chevron.down" : "chevron.right"
            size: 9
            tint: ThemeManager.secondaryLabel
            accessibleName: item.row.expanded ? qsTr("Comprimi") : qsTr("Espandi")
            onClicked: item.row.sidebar.navigation.toggleExpanded(item.row.project)
        }

        // Where a dragged project lands: before this one.
        Rectangle {
            objectName: "insertionMark"
            visible: item.row.insertionMark
            x: 6
            y: -2
            width: parent.width - 12
            height: 2.5
            radius: 1.25
            color: ThemeManager.accent
        }

        SidebarDropArea {
            objectName: "projectDropArea"
            anchors.fill: parent
            sidebar: item.row.sidebar
            project: item.row.project
        }
    }
}
