import QtQuick
import Norvane.Theme
import Norvane.Settings

// The settings window's content: the section list, the page of the chosen section under its
// title, the close button and the window's alerts. A new one for each presentation, so its
// state starts afresh at every opening.
Rectangle {
    id: root

    objectName: "settingsView"
    property string initialSection: "profilo"
    readonly property SettingsViewModel settings: viewModel

    // The presenter closes the window or the sheet.
    signal closeRequested()

    width: 900
    height: 660
    implicitWidth: 900
    implicitHeight: 660
    color: ThemeManager.background

    SettingsViewModel {
        id: viewModel
        initialSection: root.initialSection
    }

    Component.onCompleted: viewModel.appeared()

    // The first frame holds the window's frame and its sidebar; the page area is made from the
    // turn after it, and the alerts and sheets when one is first wanted.
    property bool shown: false
    function markShown() { shown = true }
    Connections {
        target: root.Window.window
        enabled: !root.shown
        function onFrameSwapped() { Qt.callLater(root.markShown) }
    }

    SettingsSidebar {
        id: sidebar
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: 215
        settings: viewModel
    }

    Rectangle {
        id: divider
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: sidebar.right
        width: 1
        // The line's tint over the window's background, as one opaque colour: a translucent line
        // the height of the window costs the software renderer a second pass over what is below.
        color: Qt.tint(ThemeManager.background, Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1))
    }

    // The page area: its title and the section's page, made from the turn after the first frame.
    Loader {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: divider.right
        anchors.right: parent.right
        readonly property bool wanted: root.shown
        function load() {
            if (wanted && status === Loader.Null)
                setSource(Qt.resolvedUrl("SettingsPageArea.qml"), { "settings": viewModel })
        }
        onWantedChanged: load()
        Component.onCompleted: load()
    }

    SettingsCloseButton {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        onClicked: root.closeRequested()
    }

    Shortcut {
        // Escape closes the sheet on top first.
        enabled: !viewModel.showReport && !viewModel.showMigrate
        sequences: [StandardKey.Cancel]
        onActivated: root.closeRequested()
    }

    // The window's alerts and sheets come with their file, loaded the first time one of them is
    // wanted and then kept: neither they nor what they are made of are loaded with the window.
    Loader {
        readonly property bool wanted: viewModel.showReport || viewModel.showMigrate || viewModel.showResyncAlert
                                       || viewModel.showExportPrefs || viewModel.showImportDone
                                       || viewModel.showRestartAlert
        function load() {
            if (wanted && status === Loader.Null)
                setSource(Qt.resolvedUrl("SettingsWindowSheets.qml"), { "settings": viewModel })
        }
        onWantedChanged: load()
        Component.onCompleted: load()
    }
}
