import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The state control of a row: the waiting or delegated state as a chip that opens the state
// list. A row without a state shows nothing here.
AbstractButton {
    id: chip

    required property ActionRowModel rowModel
    readonly property real textScale: ThemeManager.textScale
    readonly property color foreground: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.55)

    objectName: "stateChip"
    visible: rowModel.state !== 0
    leftPadding: 7
    rightPadding: 7
    topPadding: 2
    bottomPadding: 2
    baselineOffset: topPadding + label.y + label.baselineOffset
    Accessible.name: qsTr("Cambia stato")
    onClicked: rowModel.showStatePicker = true

    contentItem: Row {
        spacing: 4

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            symbolName: chip.rowModel.stateSymbol
            size: 11 * chip.textScale
            color: chip.foreground
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: chip.rowModel.stateLabel
            textFormat: Text.PlainText
            font.pixelSize: Fonts.caption * chip.textScale
            font.weight: Font.Medium
            color: chip.foreground
        }
    }

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.07)
    }

    // The row's own handler shows the pointing hand over the whole row.
    QuickHelp {
        text: qsTr("Cambia stato")
    }
    FocusRing {}
}
