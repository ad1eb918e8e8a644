import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Projects

// "Note condivise": every note with a web copy, grouped by project, with its link, the page,
// the note, and the withdrawal of the copy after a confirmation.
Item {
    id: page

    // What the window's Home, End and page keys move.
    readonly property Flickable scroller: list

    readonly property SharedListViewModel model: SharedListViewModel {}

    signal openMeeting(string meetingID)
    signal openProject(string name)

    Connections {
        target: page.model
        function onOpenMeetingRequested(meetingID) { page.openMeeting(meetingID) }
        function onOpenProjectRequested(name) { page.openProject(name) }
    }

    ListView {
        id: list
        objectName: "sharedList"
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        anchors.fill: parent
        // The page scrolls under the window's toolbar band, not into it.
        clip: true
        // The wheel goes by the desktop's step (DesktopWheel below), as on the other pages.
        interactive: false
        model: page.model
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        readonly property real columnWidth: Math.min(880, width) - 60
        readonly property real columnX: (width - Math.min(880, width)) / 2 + 30

        header: Column {
            x: list.columnX
            width: list.columnWidth
            topPadding: 32
            bottomPadding: 16
            spacing: 26

            PageTitle {
                text: qsTr("Note condivise")
            }
            Text {
                objectName: "sharedEmpty"
                visible: page.model.empty
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: Fonts.body
                color: ThemeManager.secondaryLabel
                text: qsTr("Nessuna nota condivisa. Apri una nota e crea un link web: comparirà qui, pronta da mandare.")
            }
        }

        delegate: Loader {
            id: entry

            required property int index
            required property string kind
            required property string project
            required property color headerColor
            required property string title
            required property string link
            required property string error

            x: list.columnX
            width: list.columnWidth
            sourceComponent: kind === "header" ? (project.length > 0 ? projectHeader : noProjectHeader) : noteCard

            Component {
                id: noProjectHeader
                Text {
                    topPadding: index > 0 ? 16 : 0
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.headline
                    font.weight: Font.DemiBold
                    color: ThemeManager.secondaryLabel
                    text: qsTr("Senza progetto")
                }
            }
            Component {
                id: projectHeader
                Item {
                    implicitHeight: label.implicitHeight + (entry.index > 0 ? 16 : 0)

                    Row {
                        id: label
                        objectName: "projectHeader"
                        y: entry.index > 0 ? 16 : 0
                        spacing: 6

                        IconImage {
                            anchors.verticalCenter: parent.verticalCenter
                            name: Icons.name("folder.fill")
                            sourceSize: Qt.size(12, 12)
                            color: entry.headerColor
                        }
                        Text {
                            textFormat: Text.PlainText
                            font.pixelSize: Fonts.headline
                            font.weight: Font.DemiBold
                            color: entry.headerColor
                            text: entry.project
                        }
                        TapHandler {
                            onTapped: page.model.openProject(entry.index)
                        }
                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                    // The tip covers the label alone (a Row's children cannot fill it).
                    Item {
                        x: label.x
                        y: label.y
                        width: label.width
                        height: label.height

                        QuickHelp {
                            text: qsTr("Apri il riepilogo del progetto")
                        }
                    }
                }
            }
            Component {
                id: noteCard
                SharedNoteCard {
                    objectName: "sharedNote"
                    title: entry.title
                    link: entry.link
                    error: entry.error
                    working: page.model.working
                    onOpenPage: page.model.openPage(entry.index)
                    onCopyLink: page.model.copyLink(entry.index)
                    onOpenNote: page.model.openNote(entry.index)
                    onDisable: page.model.askDisable(entry.index)
                }
            }
        }

        footer: Item {
            height: 32
        }
    }

    DesktopWheel {
        flickable: list
    }
    ThemedScrollBar {
        flickable: list
    }

    ConfirmDialog {
        objectName: "disableLinkDialog"
        wanted: page.model.hasRowToDisable
        title: qsTr("Disabilitare il link?")
        message: qsTr("La pagina sparisce dal web e chi ha già il link non la vedrà più. La nota resta qui, e un link nuovo si può sempre rifare.")
        actionText: qsTr("Disabilita")
        onConfirmed: page.model.confirmDisable()
        onDismissed: page.model.closeDisable()
    }
}
