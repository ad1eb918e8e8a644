import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The actions page: every action of every meeting, the open ones in due buckets or project
// groups, or the done ones. One lazy list of headers and rows under the page's header.
Item {
    id: page

    // What the window's Home, End and page keys move.
    readonly property Flickable scroller: list

    readonly property alias viewModel: model
    readonly property real columnWidth: Math.min(880, width) - 60
    readonly property real columnX: (width - Math.min(880, width)) / 2 + 30

    signal openMeetingRequested(string meetingID)
    signal openProjectRequested(string name)

    ActionsViewModel {
        id: model
        onOpenMeetingRequested: (meetingID) => page.openMeetingRequested(meetingID)
        onOpenFolderRequested: (name) => page.openProjectRequested(name)
    }

    // The notes are looked at again from disk: over a large library while the page is made, on
    // threads of its own beside the first frame; over a small one, on this thread, once the page
    // shows what the store holds.
    Component.onCompleted: model.lookAhead()
    // The rows past the view are made once the page has drawn, so that the first frame makes
    // only those in view.
    FirstFrame {
        onDrawn: {
            list.cacheBuffer = 400
            model.reloadActions()
        }
    }

    ListView {
        id: list
        objectName: "actionsList"
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        anchors.fill: parent
        anchors.bottomMargin: selectionBarSlot.height
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        spacing: 20
        topMargin: 32
        bottomMargin: 32
        model: model.rows
        cacheBuffer: 0

        header: ActionsHeader {
            x: page.columnX
            width: page.columnWidth
            viewModel: model
        }

        delegate: ActionsListDelegate {
            x: page.columnX
            width: page.columnWidth
            viewModel: model
        }

        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
        }
        remove: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: 200 }
            NumberAnimation { property: "scale"; to: 0.94; duration: 200 }
        }
        displaced: Transition {
            NumberAnimation { property: "y"; duration: 200; easing.type: Easing.OutCubic }
        }
    }

    DesktopWheel {
        flickable: list
    }
    ThemedScrollBar {
        flickable: list
    }

    SelectionBar {
        id: selectionBarSlot
        objectName: "selectionBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: model.selecting
        height: visible ? implicitHeight : 0
        viewModel: model
    }

    ActionConfirmDialog {
        objectName: "bulkDeleteConfirm"
        wanted: model.confirmDeleteSelected
        titleText: model.deletePrompt
        message: qsTr("Vanno nel cestino delle azioni: potrai ripristinarle.")
        actionText: qsTr("Elimina")
        onConfirmed: model.deleteSelected()
        onDismissed: model.confirmDeleteSelected = false
    }

    Popup {
        id: newActionPopup
        objectName: "newActionPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        // The sheet's field takes the keys, also after one of its menus closed.
        focus: true
        padding: 0
        visible: model.showNewAction
        onClosed: model.showNewAction = false
        background: Item {}

        Loader {
            active: model.showNewAction
            sourceComponent: NewActionSheet {
                onCloseRequested: page.viewModel.showNewAction = false
            }
        }
    }
}
