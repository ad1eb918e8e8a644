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
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        model: frame.model
        currentIndex: -1
        highlightFollowsCurrentItem: false

        Keys.onReturnPressed: frame.model.activate(currentIndex)
        Keys.onSpacePressed: frame.model.activate(currentIndex)
        Keys.onMenuPressed: if (currentItem && currentItem.item && currentItem.item.openMenu) currentItem.item.openMenu()

        delegate: SidebarRowLoader {
            width: ListView.view.width
            view: frame.view
            sidebar: frame.model
            meetingMenu: meetingPopup
            projectMenu: projectPopup
            current: ListView.isCurrentItem && list.activeFocus
        }
    }

    WheelHandler {
        target: null
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 48
            const top = list.originY
            const bottom = Math.max(top, list.originY + list.contentHeight - list.height)
            list.contentY = Math.max(top, Math.min(bottom, list.contentY - step))
        }
    }

    ThemedScrollBar {
        flickable: list
    }

    MeetingRowMenu {
        id: meetingPopup
        sidebar: frame.model
    }

    ProjectRowMenu {
        id: projectPopup
        sidebar: frame.model
    }
}
