import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The first control of a row: the done toggle, or while selecting the selection mark, which
// is no button of its own (a click on it is a click on the row).
Item {
    id: leading

    required property ActionRowModel rowModel
    property bool selecting: false
    property bool isSelected: false
    readonly property real size: 17 * ThemeManager.textScale

    signal selectClicked()

    implicitWidth: size + 2
    implicitHeight: size + 2

    // Picked: a check in a filled accent disc, not the bare check the icon theme has, which
    // reads as a done action.
    Item {
        objectName: "selectionMark"
        visible: leading.selecting
        anchors.centerIn: parent
        width: leading.size
        height: leading.size

        Symbol {
            visible: !leading.isSelected
            anchors.fill: parent
            symbolName: "circle"
            size: leading.size
            color: ThemeManager.secondaryLabel
        }
        Rectangle {
            visible: leading.isSelected
            anchors.fill: parent
            radius: width / 2
            color: ThemeManager.accent

            Symbol {
                anchors.centerIn: parent
                symbolName: "checkmark"
                size: leading.size * 0.62
                color: "white"
            }
        }
    }

    AbstractButton {
        objectName: "doneToggle"
        visible: !leading.selecting
        anchors.fill: parent
        Accessible.name: leading.rowModel.toggleHelp
        onClicked: leading.rowModel.toggle()

        contentItem: Symbol {
            symbolName: leading.rowModel.done ? "largecircle.fill.circle" : "circle"
            size: leading.size
            color: leading.rowModel.done ? ThemeManager.accent
                : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
        }
        background: Item {}

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        QuickHelp {
            text: leading.rowModel.toggleHelp
        }
        FocusRing {}
    }
}
