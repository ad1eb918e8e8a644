import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Actions

// The project popover: the search field and the rows, "all projects" first.
Column {
    id: panel

    required property DecisionsViewModel model

    width: 280

    Item {
        width: panel.width
        height: field.height + 24

        Rectangle {
            id: field
            x: 12
            y: 12
            width: parent.width - 24
            height: search.implicitHeight + 14
            radius: 8
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.04)

            IconImage {
                id: glass
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 11
                height: 11
                name: Icons.name("magnifyingglass")
                color: ThemeManager.secondaryLabel
            }
            TextField {
                id: search
                objectName: "projectSearch"
                anchors.left: glass.right
                anchors.leftMargin: 6
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                padding: 0
                background: null
                placeholderText: qsTr("Cerca progetti")
                placeholderTextColor: ThemeManager.secondaryLabel
                color: ThemeManager.ink
                font.pixelSize: Fonts.callout * ThemeManager.textScale
                text: panel.model.pickerQuery
                onTextEdited: panel.model.pickerQuery = text
            }
        }
    }

    Rectangle {
        width: panel.width
        height: 1
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
    }

    ListView {
        id: rows
        objectName: "projectRows"
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        width: panel.width
        height: Math.min(contentHeight + 12, 280)
        topMargin: 6
        bottomMargin: 6
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.model.projects
        // A list longer than the popover shows its bar all along, so that the rows below the
        // ninth are known to be there.
        ScrollBar.vertical: TintedScrollBar {
            policy: rows.contentHeight + rows.topMargin + rows.bottomMargin > rows.height + 1 ? ScrollBar.AlwaysOn
                                                                                              : ScrollBar.AlwaysOff
        }

        delegate: AbstractButton {
            id: row
            required property string project
            required property string label
            required property bool hasColor
            required property color projectColor
            required property bool selected
            readonly property color tint: hasColor ? projectColor : ThemeManager.accent

            objectName: "projectRow"
            x: 6
            width: rows.width - 12
            leftPadding: 8
            rightPadding: 8
            topPadding: 6
            bottomPadding: 6
            text: label
            Accessible.name: label
            onClicked: panel.model.choose(row.project)

            contentItem: Item {
                implicitHeight: name.implicitHeight
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 9
                    height: 9
                    radius: 4.5
                    color: row.tint
                }
                Text {
                    id: name
                    x: 18
                    width: parent.width - 18 - 8 - (check.visible ? check.width : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: ThemeManager.ink
                    font.pixelSize: Fonts.callout * ThemeManager.textScale
                }
                IconImage {
                    id: check
                    objectName: "projectRowCheck"
                    visible: row.selected
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    name: Icons.name("checkmark")
                    color: row.tint
                }
            }
            background: Rectangle {
                radius: 7
                color: row.selected ? Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.12) : "transparent"
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
