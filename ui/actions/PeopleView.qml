import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The people page: one card per action owner, searchable by name, opening in place.
Item {
    id: page

    // What the window's Home, End and page keys move.
    readonly property Flickable scroller: list

    readonly property alias viewModel: model
    readonly property real columnWidth: Math.min(880, width) - 60
    readonly property real columnX: (width - Math.min(880, width)) / 2 + 30

    signal openMeetingRequested(string meetingID)

    PeopleViewModel {
        id: model
        onOpenMeetingRequested: (meetingID) => page.openMeetingRequested(meetingID)
    }

    Component.onCompleted: {
        model.appear()
        model.lookAhead()
    }
    // The notes are looked at again from disk: over a large library while the page is made, on
    // threads of its own beside the cards; over a small one once the page shows the cards of what
    // the store holds, as the reading holds the main thread and the cards would wait for it.
    Loader {
        active: model.loaded
        sourceComponent: FirstFrame {
            onDrawn: model.reloadNotes()
        }
    }

    ListView {
        id: list
        objectName: "peopleList"
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        anchors.fill: parent
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        spacing: 10
        topMargin: 32
        bottomMargin: 32
        model: model.cards

        // The search field shows once the cards come: while the page stands at its top it stays
        // there as its header grows, rather than leave the title above the view. Only the
        // header's growth does that: the list also moves its origin as it learns the cards'
        // heights (going to the end, a merge), and the page then stays where it is.
        property bool atTop: true
        property real headerSeen: 0
        onContentYChanged: atTop = contentY <= originY - topMargin + 0.5
        onOriginYChanged: {
            const header = headerItem ? headerItem.height : 0
            if (atTop && header !== headerSeen)
                contentY = originY - topMargin
            headerSeen = header
        }

        header: Column {
            x: page.columnX
            width: page.columnWidth
            spacing: 20
            bottomPadding: 20

            Text {
                text: qsTr("Persone")
                font.family: "serif"
                font.pixelSize: Fonts.largeTitle * ThemeManager.textScale
                font.weight: Font.Bold
                color: ThemeManager.ink
            }
            Text {
                width: parent.width
                text: qsTr("La memoria delle persone con cui lavori: per ognuna, cosa deve ancora fare, le decisioni che l'hanno coinvolta e gli incontri in cui è comparsa. Oro prima di richiamarle.")
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.callout * ThemeManager.textScale
                color: ThemeManager.secondaryLabel
            }
            PeopleSearchField {
                visible: model.hasOwners
                width: Math.min(360, parent.width)
                viewModel: model
            }
            Text {
                objectName: "peopleEmpty"
                width: parent.width
                visible: text.length > 0
                topPadding: 8
                text: model.emptyText
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.body * ThemeManager.textScale
                color: ThemeManager.secondaryLabel
            }
        }

        delegate: PersonCard {
            x: page.columnX
            width: page.columnWidth
            viewModel: model
        }
    }

    DesktopWheel {
        flickable: list
    }
    ThemedScrollBar {
        flickable: list
    }
}
