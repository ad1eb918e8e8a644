import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The due-date button of a row: the plain calendar symbol, or the due date as a chip in its
// colour (overdue, today in the accent, else secondary). Pressing it opens the due-date picker.
AbstractButton {
    id: button

    required property ActionRowModel rowModel
    readonly property real textScale: ThemeManager.textScale
    readonly property color tone: rowModel.dueTone === 2 ? Qt.rgba(0.86, 0.52, 0.09, 1)
        : rowModel.dueTone === 1 ? ThemeManager.accent : ThemeManager.secondaryLabel

    objectName: "dueButton"
    leftPadding: rowModel.hasDue ? 9 : 5
    rightPadding: rowModel.hasDue ? 9 : 5
    topPadding: rowModel.hasDue ? 4 : 3
    bottomPadding: rowModel.hasDue ? 4 : 3
    Accessible.name: rowModel.dueHelp
    onClicked: rowModel.showDate = true

    contentItem: Row {
        spacing: 5

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            symbolName: "calendar"
            size: (button.rowModel.hasDue ? 11 : 16) * button.textScale
            color: button.rowModel.hasDue ? button.tone : ThemeManager.secondaryLabel
        }
        Text {
            visible: button.rowModel.hasDue
            anchors.verticalCenter: parent.verticalCenter
            text: button.rowModel.dueText
            textFormat: Text.PlainText
            font.pixelSize: Fonts.subheadline * button.textScale
            font.weight: Font.Medium
            color: button.tone
        }
    }

    background: Rectangle {
        visible: button.rowModel.hasDue
        radius: height / 2
        color: Qt.rgba(button.tone.r, button.tone.g, button.tone.b, 0.12)
    }

    // The row's own handler shows the pointing hand over the whole row.
    QuickHelp {
        text: button.rowModel.dueHelp
    }
    FocusRing {}
}
