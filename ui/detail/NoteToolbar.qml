import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The tab row, then the copy-summary button and the share, export and more-actions menus. The
// menus are built on their first opening. In a column too narrow for both (the window at its
// default size) the buttons go to a line of their own under the tabs, at its end.
GridLayout {
    id: bar

    required property MeetingDetailViewModel model

    signal historyRequested()

    // Decided before the buttons are made, so the page does not move under the pointer once
    // they come: room for the four of a saved note (30 px each, 10 apart) at least.
    readonly property bool stacked: tabs.implicitWidth + columnSpacing + Math.max(tools.implicitWidth, 150) > width

    columns: stacked ? 1 : 3
    columnSpacing: 10
    rowSpacing: 8

    PillSelector {
        id: tabs

        objectName: "tabBar"
        options: bar.model.tabOptions()
        selection: bar.model.tab
        onActivated: value => bar.model.tab = value
    }

    Item {
        Layout.fillWidth: true
        visible: !bar.stacked
    }

    // A positioner, not a layout: its buttons come and go with the tab and the saved note. They
    // are made once the page has drawn its note; the row keeps its height meanwhile.
    Loader {
        id: tools

        objectName: "noteTools"
        Layout.preferredHeight: 30
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        active: bar.model.shown
        sourceComponent: buttons
    }

    Component {
        id: buttons

        Row {
            spacing: 10

            Loader {
                anchors.verticalCenter: parent.verticalCenter
                active: bar.model.showsGeneratingProgress
                visible: active
                sourceComponent: BusyIndicator {
                    objectName: "generatingProgress"
                    width: 18
                    height: 18
                    running: true
                }
            }
            MenuIconButton {
                objectName: "cancelGeneratingButton"
                visible: bar.model.showsGeneratingProgress
                symbol: "xmark"
                help: qsTr("Annulla il riassunto in corso")
                onClicked: bar.model.cancelNote()
            }

            MenuIconButton {
                objectName: "copySummaryButton"
                visible: bar.model.savedAINote.length > 0
                symbol: "doc.on.doc"
                help: qsTr("Copia il riepilogo negli appunti")
                onClicked: bar.model.copySummary()
            }

            MenuIconButton {
                id: shareButton
                objectName: "shareMenuButton"
                visible: bar.model.tabText.length > 0
                symbol: "square.and.arrow.up"
                help: qsTr("Condividi la nota come file Markdown o PDF, o pubblicala online")
                onClicked: {
                    exportDialogs.active = true
                    shareMenu.active = true
                    shareMenu.item.popup(this, 0, height)
                }

                Loader {
                    id: shareMenu
                    active: false
                    sourceComponent: ShareMenu {
                        model: bar.model
                        exports: exportDialogs.item
                    }
                }
                // Made the first time it opens, then kept.
                Loader {
                    readonly property bool wanted: bar.model.sharing.showShare
                    active: false
                    onWantedChanged: if (wanted) active = true
                    Component.onCompleted: if (wanted) active = true
                    sourceComponent: SharePopover {
                        objectName: "sharePopover"
                        model: bar.model
                        parent: shareButton
                        x: shareButton.width - width
                        y: shareButton.height + 4
                    }
                }
            }

            MenuIconButton {
                objectName: "exportMenuButton"
                visible: bar.model.tabText.length > 0
                symbol: "arrow.down.doc"
                help: qsTr("Esporta la nota (Markdown, PDF, Word) o copiala")
                onClicked: {
                    exportDialogs.active = true
                    exportMenu.active = true
                    exportMenu.item.popup(this, 0, height)
                }

                Loader {
                    id: exportMenu
                    active: false
                    sourceComponent: ExportMenu {
                        model: bar.model
                        exports: exportDialogs.item
                    }
                }
            }

            MenuIconButton {
                objectName: "moreMenuButton"
                symbol: "ellipsis.circle"
                help: qsTr("Altre azioni: rigenera il riassunto, apri cartella, versioni precedenti, dimensione testo")
                onClicked: {
                    moreMenu.active = true
                    moreMenu.item.popup(this, 0, height)
                }

                Loader {
                    id: moreMenu
                    active: false
                    sourceComponent: MoreActionsMenu {
                        model: bar.model
                        onHistoryRequested: bar.historyRequested()
                    }
                }
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Print]
        enabled: bar.model.tabText.length > 0
        onActivated: {
            exportDialogs.active = true
            exportDialogs.item.printNote()
        }
    }

    // The save panels, built with the first menu or print that needs them; no place in the rows.
    Loader {
        id: exportDialogs
        visible: false
        active: false
        sourceComponent: NoteExportDialogs {
            markdown: bar.model.tabText
            title: bar.model.title
            date: bar.model.dateText
            name: bar.model.exportName
        }
    }
}
