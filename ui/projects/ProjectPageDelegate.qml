import QtQuick
import Norvane.Theme
import Norvane.Actions
import Norvane.Projects

// One row of the project page's list, drawn by its kind: a meeting card, an open action, one
// meeting's decisions, or the line of an empty section. Rows of a section stand 10 points apart
// (actions 8).
Item {
    id: line

    required property string kind
    required property string section
    required property string meetingID
    required property var action
    required property var group

    readonly property bool firstInSection: ListView.previousSection !== ListView.section
    readonly property real gap: firstInSection ? 0 : (kind === "action" ? 8 : 10)

    signal openMeeting(string meetingID)

    height: gap + (content.item ? content.item.implicitHeight : 0)

    Loader {
        id: content
        y: line.gap
        width: line.width
        sourceComponent: line.kind === "meeting" ? meetingCard
            : line.kind === "action" ? actionRow
            : line.kind === "decisions" ? decisionCard : emptyLine
    }

    Component {
        id: meetingCard
        MeetingCard {
            objectName: "projectMeeting"
            meetingId: line.meetingID
            showIncipit: true
            TapHandler {
                onTapped: line.openMeeting(line.meetingID)
            }
        }
    }
    Component {
        id: actionRow
        ActionRow {
            objectName: "projectAction"
            item: line.action
            showProvenance: true
            flat: false
            selecting: false
            isSelected: false
            onOpenRequested: meetingID => line.openMeeting(meetingID)
        }
    }
    Component {
        id: decisionCard
        DecisionCard {
            objectName: "projectDecisions"
            group: line.group
            onClicked: line.openMeeting(line.meetingID)
        }
    }
    Component {
        id: emptyLine
        EmptyLine {
            text: line.section === "meetings" ? qsTr("Nessuna nota in questo progetto.")
                : line.section === "actions" ? qsTr("Nessuna azione aperta per questo progetto.")
                : qsTr("Nessuna decisione registrata per questo progetto.")
        }
    }
}
