import QtQuick
import Norvane.Theme
import Norvane.Actions

// One line of the actions list, drawn by its kind: a bucket or project header, a meeting
// sub-header, or an action row.
Loader {
    id: line

    required property ActionsViewModel viewModel
    required property string kind
    required property string title
    required property bool overdue
    required property string folder
    required property bool hasFolder
    required property var folderColor
    required property int count
    required property var action
    required property string meetingID
    required property bool handMade
    required property string dateText
    required property bool showProvenance
    required property bool selected

    transformOrigin: Item.Left

    sourceComponent: kind === "bucket" ? bucketHeader
        : kind === "project" ? projectHeader
        : kind === "meeting" ? meetingHeader : actionRow

    Component {
        id: bucketHeader
        BucketHeader {
            text: line.title
            overdue: line.overdue
        }
    }
    Component {
        id: projectHeader
        ProjectHeader {
            title: line.title
            folder: line.folder
            hasFolder: line.hasFolder
            folderColor: line.folderColor
            count: line.count
            onOpenFolder: line.viewModel.openFolder(line.folder)
        }
    }
    Component {
        id: meetingHeader
        MeetingSubHeader {
            title: line.title
            dateText: line.dateText
            handMade: line.handMade
            onOpenMeeting: line.viewModel.openMeeting(line.meetingID)
        }
    }
    Component {
        id: actionRow
        ActionRow {
            item: line.action
            showProvenance: line.showProvenance
            selecting: line.viewModel.selecting
            isSelected: line.selected
            onOpenRequested: (meetingID) => line.viewModel.openMeeting(meetingID)
            onSelectToggled: line.viewModel.toggleSelection(rowModel.actionID)
        }
    }
}
