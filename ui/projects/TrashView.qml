import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Projects

// "Cestino": the trashed notes and the deleted actions, each put back or deleted for good after
// a confirmation, and the whole trash emptied. The list is the model's, rebuilt after each change;
// a big trash is read on a worker, and the texts about it wait for it.
Item {
    id: page

    // What the window's Home, End and page keys move.
    readonly property Flickable scroller: list

    readonly property TrashViewModel model: TrashViewModel {}

    ListView {
        id: list
        objectName: "trashList"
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
            bottomPadding: 10
            spacing: 20

            RowLayout {
                width: parent.width

                PageTitle {
                    Layout.alignment: Qt.AlignBaseline
                    text: qsTr("Cestino")
                }
                Item {
                    Layout.fillWidth: true
                }
                SoftButton {
                    objectName: "emptyTrashButton"
                    visible: page.model.loaded && !page.model.empty
                    danger: true
                    icon.name: Icons.name("trash")
                    text: qsTr("Svuota cestino")
                    onClicked: page.model.showEmptyConfirm = true
                }
            }
            Text {
                objectName: "trashEmpty"
                visible: page.model.loaded && page.model.empty
                textFormat: Text.PlainText
                font.pixelSize: Fonts.body
                color: ThemeManager.secondaryLabel
                text: qsTr("Il cestino è vuoto.")
            }
            Text {
                visible: page.model.loaded && !page.model.empty
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
                text: qsTr("Gli elementi eliminati restano qui finché non li elimini definitivamente.")
            }
        }

        delegate: Loader {
            id: entry

            required property int index
            required property string kind
            required property string title
            required property string subtitle

            x: list.columnX
            width: list.columnWidth
            sourceComponent: kind === "header" ? headerRow : itemRow

            Component {
                id: headerRow
                Text {
                    objectName: "trashSection"
                    topPadding: 6
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.headline
                    font.weight: Font.DemiBold
                    color: ThemeManager.ink
                    text: entry.title
                }
            }
            Component {
                id: itemRow
                TrashRow {
                    objectName: entry.kind === "note" ? "trashNote" : "trashTodo"
                    title: entry.title
                    subtitle: entry.subtitle
                    titleLines: entry.kind === "note" ? 1 : 2
                    onRestoreClicked: page.model.restore(entry.index)
                    onPurgeClicked: page.model.askPurge(entry.index)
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
        objectName: "emptyTrashDialog"
        wanted: page.model.showEmptyConfirm
        title: qsTr("Svuotare il cestino?")
        message: qsTr("Tutti gli elementi nel cestino verranno eliminati per sempre. L'operazione è irreversibile.")
        actionText: qsTr("Svuota")
        onConfirmed: page.model.emptyTrash()
        onDismissed: page.model.showEmptyConfirm = false
    }
    ConfirmDialog {
        objectName: "purgeNoteDialog"
        wanted: page.model.hasNoteToPurge
        title: qsTr("Eliminare per sempre?")
        message: qsTr("La nota e la sua registrazione verranno eliminate per sempre. L'operazione è irreversibile.")
        actionText: qsTr("Elimina per sempre")
        onConfirmed: page.model.purgeNote()
        onDismissed: page.model.closeNoteConfirm()
    }
    ConfirmDialog {
        objectName: "purgeTodoDialog"
        wanted: page.model.hasTodoToPurge
        title: qsTr("Eliminare per sempre?")
        message: qsTr("L'azione verrà eliminata per sempre. L'operazione è irreversibile.")
        actionText: qsTr("Elimina per sempre")
        onConfirmed: page.model.purgeTodo()
        onDismissed: page.model.closeTodoConfirm()
    }
}
