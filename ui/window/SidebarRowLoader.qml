import QtQuick
import Norvane.Theme
import Norvane.Window

// One row of the sidebar's list: the roles of the model, and the row view for its kind.
Loader {
    id: slot

    required property int index
    required property string kind
    required property string rowKey
    required property string title
    required property string symbol
    required property int count
    required property bool selected
    required property string project
    required property string colorName
    required property bool expanded
    required property bool canMoveUp
    required property bool canMoveDown
    required property bool canSort
    required property bool hovered
    required property bool dropTarget
    required property bool insertionMark
    required property string meetingID
    required property string dateText
    required property string snippet
    required property bool published
    required property bool selecting
    required property bool ticked
    required property bool libraryEmpty
    required property bool first

    property ContentViewModel view
    property SidebarModel sidebar
    property MeetingRowMenu meetingMenu
    property ProjectRowMenu projectMenu
    property bool current: false

    sourceComponent: kind === "section" ? sectionRow
        : kind === "project" ? projectRow
        : kind === "meeting" ? meetingRow
        : kind === "divider" ? dividerRow
        : kind === "moreProjects" ? moreRow
        : kind === "rootHeader" ? rootRow
        : kind === "resultsHeader" ? resultsRow
        : hintRow

    Component {
        id: sectionRow
        SidebarSectionRow { row: slot }
    }
    Component {
        id: projectRow
        SidebarProjectRow { row: slot }
    }
    Component {
        id: meetingRow
        SidebarMeetingRow { row: slot }
    }
    Component {
        id: moreRow
        SidebarMoreButton { row: slot }
    }
    Component {
        id: rootRow
        SidebarRootHeader { row: slot }
    }
    Component {
        id: dividerRow
        Item {
            width: slot.width
            implicitHeight: 25
            DashedDivider {
                x: 14
                y: 12
                width: parent.width - 28
            }
        }
    }
    Component {
        id: resultsRow
        Item {
            width: slot.width
            implicitHeight: label.implicitHeight + 12
            Text {
                id: label
                x: 18
                y: 8
                text: slot.title
                textFormat: Text.PlainText
                font.pixelSize: Fonts.subheadline
                font.weight: Font.DemiBold
                color: ThemeManager.secondaryLabel
            }
        }
    }
    Component {
        id: hintRow
        SidebarHintRow { row: slot }
    }
}
