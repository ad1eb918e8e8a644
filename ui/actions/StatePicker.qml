import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The list of states of a row's state popover, with a checkmark on the current one.
Column {
    id: picker

    required property ActionRowModel rowModel

    topPadding: 5
    bottomPadding: 5
    spacing: 1
    width: Math.max(190, implicitWidth)

    Repeater {
        model: picker.rowModel.stateOptions

        AbstractButton {
            id: entry

            required property var modelData

            objectName: "stateOption" + modelData.state
            width: picker.width
            leftPadding: 10
            rightPadding: 10
            topPadding: 6
            bottomPadding: 6
            Accessible.name: modelData.label
            onClicked: picker.rowModel.pickState(modelData.state)

            contentItem: Row {
                spacing: 8

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    symbolName: entry.modelData.symbol
                    size: 14
                    width: 16
                    color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.6)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: entry.availableWidth - 16 - 16 - 16
                    text: entry.modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.callout
                    color: ThemeManager.ink
                }
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: entry.modelData.current
                    symbolName: "checkmark"
                    size: 12
                    color: ThemeManager.accent
                }
            }

            background: Rectangle {
                radius: 6
                color: entry.hovered ? Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)
                                     : "transparent"
            }

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
