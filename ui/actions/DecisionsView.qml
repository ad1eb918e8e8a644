import QtQuick
import Norvane.Theme
import Norvane.Actions

// The decisions page: one lazy list of month headers and meeting cards in the reading column.
Item {
    id: page

    // What the window's Home, End and page keys move.
    readonly property Flickable scroller: list

    signal open(string meetingID)
    signal openFolder(string name)

    property DecisionsViewModel model: DecisionsViewModel {}

    readonly property real columnWidth: Math.min(880, width)
    readonly property real columnX: (width - columnWidth) / 2 + 30
    readonly property real innerWidth: columnWidth - 60

    // The notes are looked at again from disk: over a large library while the page is made, on
    // threads of its own beside the first frame; over a small one, on this thread, once the page
    // shows what the store holds.
    Component.onCompleted: page.model.lookAhead()
    FirstFrame {
        onDrawn: page.model.appeared()
    }

    ListView {
        id: list
        objectName: "decisionsList"
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        anchors.fill: parent
        // The page scrolls under the window's toolbar band, not into it.
        clip: true
        spacing: 20
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        model: page.model.rows

        header: DecisionsHeader {
            x: page.columnX
            width: page.innerWidth
            model: page.model
        }

        delegate: Loader {
            id: rowLoader
            required property string kind
            required property string month
            required property string meetingID
            required property string title
            required property string dateText
            required property string folderName
            required property bool hasFolderColor
            required property color folderColor
            required property var decisions

            x: page.columnX
            width: page.innerWidth
            sourceComponent: kind === "month" ? monthHeader : card

            Component {
                id: monthHeader
                Text {
                    objectName: "monthHeader"
                    topPadding: 4
                    text: rowLoader.month
                    textFormat: Text.PlainText
                    color: ThemeManager.secondaryLabel
                    font.pixelSize: Fonts.subheadline * ThemeManager.textScale
                    font.weight: Font.DemiBold
                }
            }

            Component {
                id: card
                DecisionCard {
                    meetingID: rowLoader.meetingID
                    title: rowLoader.title
                    dateText: rowLoader.dateText
                    folderName: rowLoader.folderName
                    projectColor: rowLoader.hasFolderColor ? rowLoader.folderColor : ThemeManager.accent
                    decisions: rowLoader.decisions
                    onOpen: id => page.open(id)
                    onOpenFolder: name => page.openFolder(name)
                }
            }
        }

        footer: Item {
            width: page.width
            height: olderButton.visible ? olderButton.height + 20 + 32 : 32

            DecisionsOlderButton {
                id: olderButton
                x: page.columnX
                y: 20
                visible: page.model.showOlderButton
                count: page.model.olderCount
                onClicked: page.model.showOlder()
            }
        }
    }

    DesktopWheel {
        flickable: list
    }

    ThemedScrollBar {
        flickable: list
    }
}
