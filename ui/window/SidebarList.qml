import QtQuick
import Norvane.Theme
import Norvane.Window

// The scrolling list of the sidebar: one delegate per row of the model, chosen by its kind.
// The list scrolls by wheel and keys only, so that a press and drag on a row drags the row.
Item {
    id: frame

    property ContentViewModel view
    property SidebarModel model

    ListView {
        id: list
        objectName: "sidebarList"
        anchors.fill: parent
        clip: true
        interactive: false
        focus: true
        activeFocusOnTab: true
        // The arrows step over dividers and headings; the row they reach shows its ring.
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: frame.model
        currentIndex: -1
        highlightFollowsCurrentItem: false

        // A list that got shorter keeps no offset past its end (the list does not pull back on
        // its own: it does not flick).
        onContentHeightChanged: {
            const bottom = Math.max(originY, originY + contentHeight - height)
            if (contentY > bottom)
                contentY = bottom
        }

        onActiveFocusChanged: if (activeFocus && currentIndex < 0) currentIndex = frame.model.navigation.stepRow(-1, 1)
        Keys.onUpPressed: step(-1)
        Keys.onDownPressed: step(1)
        function step(by) {
            currentIndex = frame.model.navigation.stepRow(currentIndex, by)
            positionViewAtIndex(currentIndex, ListView.Contain)
        }

        Keys.onReturnPressed: frame.model.navigation.activate(currentIndex)
        Keys.onEnterPressed: frame.model.navigation.activate(currentIndex)
        Keys.onSpacePressed: frame.model.navigation.activate(currentIndex)
        Keys.onMenuPressed: if (currentItem && currentItem.item && currentItem.item.openMenu) currentItem.item.openMenu()

        delegate: SidebarRowLoader {
            width: ListView.view.width
            view: frame.view
            sidebar: frame.model
            meetingMenu: meetingPopup
            projectMenu: projectPopup
            current: ListView.isCurrentItem && list.activeFocus
            // The ring goes to the row chosen by a click or from a page, so the arrows go on
            // from there and no other row keeps it.
            onSelectedChanged: if (selected) list.currentIndex = index
        }
    }

    // Each new search shows its results from the top.
    Connections {
        target: frame.view
        function onSearchTextChanged() { list.positionViewAtBeginning() }
    }
    Connections {
        target: frame.model.search
        function onSearchingChanged() { list.positionViewAtBeginning() }
    }

    DesktopWheel {
        objectName: "sidebarWheel"
        flickable: list
    }

    ThemedScrollBar {
        flickable: list
    }

    MeetingRowMenu {
        id: meetingPopup
        sidebar: frame.model
        view: frame.view
    }

    ProjectRowMenu {
        id: projectPopup
        sidebar: frame.model
    }
}
