import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.App
import Norvane.Window

// The main window. Its root view reaches the open-note router and the focus-search request
// through the singletons OpenRouter and AppCommands.
ApplicationWindow {
    id: window

    objectName: "mainWindow"
    title: qsTr("Norvane")
    width: 820
    height: 700
    minimumWidth: 560
    minimumHeight: 440
    visible: true
    color: ThemeManager.background
    palette.window: ThemeManager.background
    palette.windowText: ThemeManager.label
    palette.base: ThemeManager.card
    palette.text: ThemeManager.label
    palette.highlight: ThemeManager.accent
    palette.button: ThemeManager.sidebar
    palette.buttonText: ThemeManager.label

    menuBar: AppMenuBar {}

    AppShortcuts {}

    SettingsSheet {
        view: content.view
        host: window
    }

    HelpAlert {}

    ContentView {
        id: content

        // A request already waiting at start is honoured too.
        Component.onCompleted: if (OpenRouter.pendingMeetingID !== "") view.routing.openRequest = OpenRouter.pendingMeetingID

        Connections {
            target: AppCommands
            function onFocusSearchRequested() { content.view.focusSearch() }
        }
        Connections {
            target: OpenRouter
            function onPendingMeetingIDChanged() {
                if (OpenRouter.pendingMeetingID !== "")
                    content.view.routing.openRequest = OpenRouter.pendingMeetingID
            }
        }
        Connections {
            target: content.view.routing
            function onOpenRequestConsumed() { OpenRouter.clear() }
        }
    }
}
