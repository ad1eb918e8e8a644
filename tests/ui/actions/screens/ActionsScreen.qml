import QtQuick
import Norvane.Theme
import Norvane.Actions

// The actions page on the window's background, grouped and switched as the screen asks.
Rectangle {
    id: screen

    property bool byProject: false
    property bool showDone: false
    property bool selecting: false
    property int popover: 0 // 1 grouping, 2 scope, 3 state, 4 bulk confirmation

    color: ThemeManager.background

    ActionsView {
        id: page
        anchors.fill: parent
        Component.onCompleted: {
            page.viewModel.byProject = screen.byProject
            page.viewModel.showDone = screen.showDone
            if (screen.selecting) {
                page.viewModel.startSelecting()
                page.viewModel.toggleSelectAll()
            }
        }
    }

    readonly property bool pending: opener.running

    // Popups open once the window shows.
    Timer {
        id: opener
        running: screen.popover > 0
        interval: 50
        onTriggered: {
            page.viewModel.showGroupMenu = screen.popover === 1
            page.viewModel.showScopeMenu = screen.popover === 2
            page.viewModel.showStateMenu = screen.popover === 3
            page.viewModel.confirmDeleteSelected = screen.popover === 4
        }
    }
}
