import QtQuick
import Norvane.Theme
import Norvane.Window
import Norvane.Maintenance

// The main window's root view: the sidebar column and the detail column over the shared models.
Item {
    id: root

    // The window's state; every control of the window reads and writes it.
    readonly property ContentViewModel view: contentModel
    // Where the feedback view plugs in.
    readonly property WindowSheets sheets: windowSheets
    property real sidebarWidth: 285

    // The window's content item: it fills whatever holds it.
    anchors.fill: parent

    ContentViewModel {
        id: contentModel
    }

    onWidthChanged: if (width > 0) contentModel.measureWidth(width)
    Component.onCompleted: {
        if (width > 0)
            contentModel.measureWidth(width)
        contentModel.commands.appeared()
    }

    // The sidebar column: 240 to 340 wide, 285 at first.
    Rectangle {
        id: sidebarColumn
        objectName: "sidebarColumn"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: contentModel.sidebarVisible ? root.sidebarWidth : 0
        visible: width > 0
        clip: true
        color: ThemeManager.sidebar

        Behavior on width {
            enabled: contentModel.columnAnimation
            NumberAnimation {
                duration: 280
                easing.type: Easing.InOutQuad
            }
        }

        Sidebar {
            id: sidebar
            width: root.sidebarWidth
            height: parent.height
            view: contentModel
        }

        ColumnResizer {
            anchors.right: parent.right
            height: parent.height
            onDragged: delta => root.sidebarWidth = Math.max(240, Math.min(340, root.sidebarWidth + delta))
        }
    }

    // The detail column, under the window's toolbar.
    Rectangle {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: sidebarColumn.right
        anchors.right: parent.right
        color: ThemeManager.background

        WindowToolbar {
            id: toolbar
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            view: contentModel
            z: 1
        }

        DetailRouter {
            objectName: "detailRouter"
            anchors.top: toolbar.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            view: contentModel
        }

        MomentToast {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            z: 2
        }
    }

    WindowSheets {
        id: windowSheets
        objectName: "windowSheets"
        view: contentModel
        sidebar: sidebar.listModel
        feedbackView: Component {
            HowsItGoingView {}
        }
    }

    JoinCallAlert {
        objectName: "joinCallAlert"
        joiner: contentModel.callJoiner
    }

    // The updater's own sheet: it shows and hides itself with the updater's phase.
    UpdateSheet {}

    // The guide and the news are windows of their own (they need more room than the window may
    // have), presented in the window's turn like its other sheets.
    OnboardingSheet {
        transientParent: root.Window.window
        shown: contentModel.sheets.presentationName === "onboarding"
        onFinished: if (shown) contentModel.sheets.dismissNamed("onboarding")
        Component.onCompleted: contentModel.sheets.setHostedNamed("onboarding", true)
    }

    WhatsNewSheet {
        transientParent: root.Window.window
        shown: contentModel.sheets.presentationName === "whatsNew"
        onFinished: if (shown) contentModel.sheets.dismissNamed("whatsNew")
        Component.onCompleted: contentModel.sheets.setHostedNamed("whatsNew", true)
    }
}
