import QtQuick
import Norvane.Theme
import Norvane.Projects

// "Taccuino": what was saved from the questions and the self-reviews, newest first, narrowed by
// kind; each card exports its text or moves it on. The list is the model's, rebuilt after each
// move; cards are made as they scroll in.
Item {
    id: page

    // What the window's Home, End and page keys move.
    readonly property Flickable scroller: list

    readonly property TaccuinoViewModel model: TaccuinoViewModel {}

    ListView {
        id: list
        objectName: "taccuinoList"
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
        spacing: 20
        boundsBehavior: Flickable.StopAtBounds
        readonly property real columnWidth: Math.min(880, width) - 60
        readonly property real columnX: (width - Math.min(880, width)) / 2 + 30

        header: Column {
            x: list.columnX
            width: list.columnWidth
            topPadding: 32
            bottomPadding: 20
            spacing: 20

            PageTitle {
                text: qsTr("Taccuino")
            }
            Column {
                objectName: "taccuinoEmpty"
                visible: page.model.empty
                width: parent.width
                spacing: 6

                Text {
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.callout
                    font.weight: Font.DemiBold
                    color: ThemeManager.secondaryLabel
                    text: qsTr("Il taccuino è vuoto.")
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.callout
                    color: ThemeManager.secondaryLabel
                    text: qsTr("Le risposte che salvi da «Chiedi a Norvane» restano qui, fuori dai progetti — poi le sposti dove vuoi.")
                }
            }
            Text {
                visible: !page.model.empty
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
                text: qsTr("Quello che salvi da «Chiedi a Norvane» resta qui, fuori dai progetti. Spostalo in un progetto quando vuoi.")
            }
            TaccuinoFilterPill {
                visible: page.model.hasSelfReviews
                model: page.model
            }
        }

        delegate: TaccuinoCard {
            required property int index
            required property string entryID
            required dateText
            required isDebrief
            required fileName
            required title
            required text

            objectName: "taccuinoCard"
            x: list.columnX
            width: list.columnWidth
            projects: page.model.projects
            onMoveToProject: name => page.model.moveToProject(index, name)
            onMoveToArchive: page.model.moveToArchive(index)
            onMoveToTrash: page.model.moveToTrash(index)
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
}
