import QtQuick
import Norvane.Theme
import Norvane.Window

// A meeting: title, date and, in the search results, the matching passage. Opens the meeting
// (or ticks it while selecting), drags onto a project, has its menu.
Item {
    id: item

    required property Item row

    function openMenu() {
        row.meetingMenu.openFor(row, box)
    }

    width: row.width
    implicitHeight: box.height + 4
    Accessible.role: Accessible.Button
    Accessible.name: row.title

    SidebarDragSource {
        id: box
        objectName: "meetingRow"
        x: 8
        y: 2
        width: parent.width - 16
        height: line.implicitHeight + 16
        onStarted: payload = item.row.sidebar.drop.startMeetingDrag(item.row.meetingID)

        Rectangle {
            anchors.fill: parent
            radius: 10
            color: item.row.selected ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.16)
                : "transparent"
            border.width: item.row.current ? 1 : 0
            border.color: ThemeManager.accent
        }

        Row {
            id: line
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 20
            spacing: 8

            ThemeIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: item.row.selecting
                width: 15
                height: 15
                name: Icons.name(item.row.ticked ? "checkmark.circle.fill" : "circle")
                color: item.row.ticked ? ThemeManager.accent : ThemeManager.secondaryLabel
            }

            Column {
                width: line.width - (item.row.selecting ? 23 : 0)
                spacing: 3

                Text {
                    objectName: "meetingTitle"
                    width: parent.width
                    text: item.row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Fonts.body
                    color: ThemeManager.ink
                }
                Text {
                    width: parent.width
                    text: item.row.dateText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Fonts.caption
                    color: ThemeManager.secondaryLabel
                }
                Text {
                    objectName: "meetingSnippet"
                    visible: item.row.snippet.length > 0
                    width: parent.width
                    // Escaped runs with our own tags only, built by the model.
                    text: item.row.snippet
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    font.pixelSize: Fonts.caption
                    color: ThemeManager.secondaryLabel
                }
            }
        }

        TapHandler {
            onTapped: item.row.sidebar.navigation.activate(item.row.index)
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: item.openMenu()
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
