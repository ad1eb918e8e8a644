import QtQuick
import Norvane.Theme
import Norvane.Projects

// The page of one project: its synthesis, figures, the changes since the last meeting, its
// dictionary, and its meetings, open actions and decisions. One lazy list: the top of the page
// is its header, and each of the three lists a section of its rows.
Item {
    id: page

    // What the window's Home, End and page keys move.
    readonly property Flickable scroller: list

    property string folder
    readonly property FolderSummaryViewModel model: FolderSummaryViewModel {
        folder: page.folder
    }
    readonly property real columnWidth: Math.min(880, width) - 60
    readonly property real columnX: (width - Math.min(880, width)) / 2 + 30

    signal openMeeting(string meetingID)

    // The notes are looked at again from disk: over a large project's page while it is made, on
    // threads of its own beside the first frame; over a small one, on this thread, once the page
    // shows what the store holds.
    Component.onCompleted: {
        model.appear()
        model.lookAhead()
    }
    FirstFrame {
        onDrawn: page.model.reloadNotes()
    }

    ListView {
        id: list
        objectName: "projectList"
        anchors.fill: parent
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        topMargin: 32
        bottomMargin: 32
        cacheBuffer: 400
        model: page.model.rows
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0

        // A list leaves its rows where they are when its header grows (a synthesis, its failure,
        // the changes): at the top of the page, the page stays at its top.
        property bool atTop: true
        onContentYChanged: atTop = contentY - originY + topMargin < 1
        onOriginYChanged: if (atTop) contentY = originY - topMargin

        header: ProjectPageHeader {
            x: page.columnX
            width: page.columnWidth
            model: page.model
            folder: page.folder
        }

        section.property: "section"
        section.delegate: Item {
            required property string section

            width: page.columnWidth
            x: page.columnX
            height: heading.implicitHeight + 40

            SectionHeading {
                id: heading
                y: 20
                text: parent.section === "meetings" ? qsTr("Incontri")
                    : parent.section === "actions" ? qsTr("Azioni aperte") : qsTr("Decisioni")
                symbol: parent.section === "meetings" ? "doc.text"
                    : parent.section === "actions" ? "checklist" : "checkmark.seal"
            }
        }

        delegate: ProjectPageDelegate {
            x: page.columnX
            width: page.columnWidth
            onOpenMeeting: meetingID => page.openMeeting(meetingID)
        }
    }

    DesktopWheel {
        flickable: list
    }
    ThemedScrollBar {
        flickable: list
    }
}
