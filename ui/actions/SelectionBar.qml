import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The bar of selection mode at the bottom of the page: how many are picked, select or deselect
// all the shown actions (also Ctrl+A), delete the picked ones after a confirmation, done.
Rectangle {
    id: bar

    required property ActionsViewModel viewModel

    implicitHeight: content.implicitHeight + 24
    color: ThemeManager.sidebar

    Rectangle {
        width: parent.width
        height: 1
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
    }

    RowLayout {
        id: content
        x: 12
        y: 12
        width: bar.width - 24
        spacing: 10

        Text {
            objectName: "selectedCount"
            text: bar.viewModel.selectedCountText
            font.pixelSize: Fonts.subheadline * ThemeManager.textScale
            color: ThemeManager.secondaryLabel
        }
        Item {
            Layout.fillWidth: true
        }
        SoftButton {
            id: selectAll
            objectName: "selectAll"
            text: bar.viewModel.selectAllLabel
            enabled: bar.viewModel.shownCount > 0
            onClicked: bar.viewModel.toggleSelectAll()
        }
        SoftButton {
            objectName: "deleteSelected"
            text: qsTr("Elimina")
            icon.name: Icons.name("trash")
            danger: true
            enabled: bar.viewModel.selectedIDs.length > 0
            onClicked: bar.viewModel.confirmDeleteSelected = true
        }
        SoftButton {
            objectName: "endSelecting"
            text: qsTr("Fine")
            onClicked: bar.viewModel.endSelecting()
        }
    }

    Shortcut {
        sequences: [StandardKey.SelectAll]
        enabled: bar.visible && selectAll.enabled
        onActivated: bar.viewModel.toggleSelectAll()
    }
}
