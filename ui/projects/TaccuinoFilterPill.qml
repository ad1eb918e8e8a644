import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Projects

// The notebook's filter: a pill with the current filter that opens the list of the three,
// the current one checked.
T.AbstractButton {
    id: pill

    required property TaccuinoViewModel model
    readonly property bool active: model.filterActive
    readonly property color foreground: active ? ThemeManager.accent : ThemeManager.ink
    readonly property var symbols: ["tray.full", "book.closed", "scope"]

    objectName: "taccuinoFilterPill"
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    Accessible.name: model.filterLabel
    onClicked: model.showFilterPicker = true

    background: Rectangle {
        radius: height / 2
        color: pill.active ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.14)
                           : ThemeManager.card
        border.width: 1
        border.color: pill.active ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.4)
                                  : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
    }
    contentItem: Item {}

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            name: Icons.name("line.3.horizontal.decrease.circle")
            sourceSize: Qt.size(11, 11)
            color: pill.foreground
        }
        Text {
            objectName: "taccuinoFilterLabel"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            font.weight: Font.Medium
            color: pill.foreground
            text: pill.model.filterLabel
        }
        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            name: Icons.name("chevron.down")
            sourceSize: Qt.size(9, 9)
            color: pill.foreground
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    FocusRing {}

    Popup {
        id: picker
        objectName: "taccuinoFilterPicker"
        y: pill.height + 4
        padding: 6
        visible: pill.model.showFilterPicker
        onClosed: pill.model.showFilterPicker = false
        background: Rectangle {
            radius: 10
            color: ThemeManager.card
            border.width: 1
            border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)
        }

        contentItem: Column {
            spacing: 1

            Repeater {
                model: pill.model.filterLabels

                delegate: T.AbstractButton {
                    id: choice

                    required property int index
                    required property string modelData

                    objectName: "taccuinoFilterRow"
                    width: Math.max(210, implicitWidth)
                    implicitWidth: choiceRow.implicitWidth + 20
                    implicitHeight: choiceRow.implicitHeight + 12
                    Accessible.name: modelData
                    onClicked: pill.model.chooseFilter(index)

                    background: Rectangle {
                        radius: 6
                        color: choice.hovered ? Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)
                                              : "transparent"
                    }
                    contentItem: Item {}

                    Row {
                        id: choiceRow
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: choice.width - 20
                        spacing: 8

                        IconImage {
                            width: 16
                            anchors.verticalCenter: parent.verticalCenter
                            name: Icons.name(pill.symbols[choice.index])
                            sourceSize: Qt.size(12, 12)
                            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.6)
                        }
                        Text {
                            width: parent.width - 16 - 8 - 8 - 14
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            font.pixelSize: Fonts.callout
                            color: ThemeManager.ink
                            text: choice.modelData
                        }
                        IconImage {
                            objectName: "taccuinoFilterCheck"
                            visible: choice.index === pill.model.filter
                            anchors.verticalCenter: parent.verticalCenter
                            name: Icons.name("checkmark")
                            sourceSize: Qt.size(12, 12)
                            color: ThemeManager.accent
                        }
                    }
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
        }
    }
}
