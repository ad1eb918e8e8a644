import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Norvane.Theme
import Norvane.Window

// The selection bar, pinned under the sidebar's list while selection mode is on: the count,
// select all and "Fine"; then moving, exporting and trashing the selected meetings.
Rectangle {
    id: bar

    property ContentViewModel view
    readonly property SelectionBarModel model: view ? view.selectionBar : null
    readonly property bool any: model !== null && model.count > 0

    visible: view !== null && view.selecting
    height: visible ? stack.implicitHeight : 0
    color: ThemeManager.sidebar

    // Moving and exporting show their symbols alone when the three labels do not fit: a narrow
    // sidebar or a large text size would cut "Elimina" at the edge.
    readonly property bool compact: {
        const labels = moveLabel.advanceWidth + exportLabel.advanceWidth + trashLabel.advanceWidth
        const chrome = 3 * (14 + 5 + 4) + 3 * 8 + 8
        return labels + chrome > bar.width - 24
    }

    TextMetrics { id: moveLabel; font.pixelSize: Fonts.body; text: qsTr("Sposta in") }
    TextMetrics { id: exportLabel; font.pixelSize: Fonts.body; text: qsTr("Esporta") }
    TextMetrics { id: trashLabel; font.pixelSize: Fonts.body; text: qsTr("Elimina") }

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
    }

    ColumnLayout {
        id: stack
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        y: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            // The count gives way first: the buttons stay whole however narrow the sidebar.
            Text {
                objectName: "selectedCount"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: bar.model ? bar.model.countText : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Fonts.subheadline
                color: ThemeManager.secondaryLabel
            }
            SidebarTextButton {
                objectName: "selectAllButton"
                // Read only while the bar shows: with a search typed, the model asks the index
                // for the meetings it could select, and the hidden bar follows every keystroke.
                text: bar.visible && bar.model && bar.model.allSelected ? qsTr("Deseleziona tutte") : qsTr("Seleziona tutte")
                tint: ThemeManager.accent
                enabled: bar.visible && bar.model !== null && bar.model.canSelectAll
                onClicked: bar.model.toggleAll()
            }
            SidebarTextButton {
                objectName: "doneButton"
                text: qsTr("Fine")
                tint: ThemeManager.accent
                onClicked: bar.model.finish()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 12
            spacing: 8

            SelectionMoveMenu {
                model: bar.model
                enabled: bar.any
                display: bar.compact ? AbstractButton.IconOnly : AbstractButton.TextBesideIcon
            }
            SidebarTextButton {
                objectName: "exportButton"
                text: qsTr("Esporta")
                symbol: "square.and.arrow.up"
                enabled: bar.any
                display: bar.compact ? AbstractButton.IconOnly : AbstractButton.TextBesideIcon
                onClicked: exportPanel.open()
            }
            Item { Layout.fillWidth: true }
            SidebarTextButton {
                objectName: "trashSelectedButton"
                text: qsTr("Elimina")
                symbol: "trash"
                tint: ThemeManager.systemRed
                enabled: bar.any
                onClicked: bar.model.askToTrash()
            }
        }
    }

    // Select all, while the bar shows and a meeting is selectable; a text field with the focus
    // keeps the keys for its own text.
    Shortcut {
        sequence: StandardKey.SelectAll
        enabled: bar.visible && bar.model !== null && bar.model.canSelectAll
                 && !(bar.Window.activeFocusItem instanceof TextInput)
                 && !(bar.Window.activeFocusItem instanceof TextEdit)
        onActivated: bar.model.toggleAll()
    }

    FilePanel {
        id: exportPanel
        objectName: "exportPanel"
        chooseFolder: true
        title: bar.model ? bar.model.exportPrompt : ""
        acceptLabel: qsTr("Esporta qui")
        // The panel has closed by now; the outcome says how many went where, or why not.
        onAccepted: location => {
            const body = bar.model.exportTo(location)
            failure.title = body.length > 0 ? qsTr("Esportazione non riuscita") : qsTr("Esportazione completata")
            failure.text = body.length > 0 ? body : bar.model.exportResult
            if (failure.text.length > 0)
                failure.open()
        }
    }

    MessageDialog {
        id: failure
        objectName: "exportFailure"
        title: qsTr("Esportazione non riuscita")
        buttons: MessageDialog.Ok
    }
}
