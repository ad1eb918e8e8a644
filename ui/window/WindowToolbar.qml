import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Window

// The window's toolbar: back and home at the leading edge; the sync indicator, refresh, the
// import menu and settings at the trailing edge.
Item {
    id: toolbar

    property ContentViewModel view
    readonly property WindowToolbarModel model: toolbarModel

    implicitHeight: 44

    WindowToolbarModel {
        id: toolbarModel
        view: toolbar.view
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        // The split view's own sidebar button.
        ToolbarButton {
            objectName: "sidebarButton"
            symbol: "sidebar.left"
            help: qsTr("Mostra o nascondi la barra laterale")
            onClicked: toolbar.view.toggleSidebar()
        }
        ToolbarButton {
            objectName: "backButton"
            symbol: "chevron.left"
            help: qsTr("Indietro")
            enabled: toolbarModel.backEnabled
            onClicked: toolbarModel.back()
        }
        ToolbarButton {
            objectName: "homeButton"
            symbol: "house"
            help: qsTr("Torna alla Home")
            enabled: toolbarModel.homeEnabled
            onClicked: toolbarModel.home()
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        ToolbarButton {
            objectName: "syncIndicator"
            visible: toolbarModel.syncIndicatorShown
            symbol: toolbarModel.syncSymbol
            help: toolbarModel.syncHelp
            tint: toolbarModel.syncFailed ? ThemeManager.systemRed : ThemeManager.secondaryLabel
            onClicked: toolbarModel.openSyncSettings()
        }
        ToolbarButton {
            objectName: "refreshButton"
            symbol: "arrow.clockwise"
            help: toolbarModel.syncHelp
            onClicked: toolbarModel.refresh()
        }
        ToolbarButton {
            id: importButton
            objectName: "importButton"
            symbol: "tray.and.arrow.down"
            help: toolbarModel.importHelp
            wideHelp: true
            enabled: toolbarModel.importEnabled
            onClicked: importMenu.open()

            ThemedMenu {
                id: importMenu
                y: importButton.height

                ThemedMenuItem {
                    text: qsTr("Da un file…")
                    onTriggered: toolbarModel.importFromFile()
                }
                ThemedMenuItem {
                    text: qsTr("Da un link…")
                    onTriggered: toolbarModel.importFromLink()
                }
            }
        }
        ToolbarButton {
            objectName: "settingsButton"
            symbol: toolbarModel.settingsSymbol
            help: toolbarModel.settingsHelp
            tint: toolbarModel.providerUsable ? ThemeManager.accent : "#FF9500"
            onClicked: toolbarModel.openSettings()
        }
    }
}
