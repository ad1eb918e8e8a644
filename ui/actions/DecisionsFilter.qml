import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Actions

// The project filter: the pill that opens the project popover, and the clear button.
Item {
    id: filter

    required property DecisionsViewModel model
    readonly property color tint: model.hasFolder ? (model.folderHasColor ? model.folderColor : ThemeManager.accent)
                                                  : ThemeManager.ink

    implicitHeight: pill.height

    AbstractButton {
        id: pill
        objectName: "projectFilterPill"
        leftPadding: 10
        rightPadding: 10
        topPadding: 5
        bottomPadding: 5
        text: filter.model.hasFolder ? filter.model.folder : qsTr("Tutti i progetti")
        Accessible.name: text
        onClicked: filter.model.showPicker = true

        contentItem: Row {
            spacing: 6
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 11
                height: 11
                name: Icons.name(filter.model.hasFolder ? "folder.fill" : "line.3.horizontal.decrease.circle")
                color: filter.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.text
                textFormat: Text.PlainText
                maximumLineCount: 1
                color: filter.tint
                font.pixelSize: Fonts.callout * ThemeManager.textScale
                font.weight: Font.Medium
            }
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 9
                height: 9
                name: Icons.name("chevron.down")
                color: filter.tint
            }
        }
        background: Rectangle {
            radius: height / 2
            color: filter.model.hasFolder ? Qt.rgba(filter.tint.r, filter.tint.g, filter.tint.b, 0.14) : ThemeManager.card
            border.width: 1
            border.color: filter.model.hasFolder ? Qt.rgba(filter.tint.r, filter.tint.g, filter.tint.b, 0.4)
                                                 : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        Popup {
            id: popover
            objectName: "projectPopover"
            y: pill.height + 6
            padding: 0
            // Asked for before the page is in a window (a restored state): shown once it is.
            visible: filter.model.showPicker && pill.Window.window !== null
            // A dismissal closes it and keeps the query.
            onClosed: filter.model.showPicker = false
            background: Rectangle {
                color: ThemeManager.card
                radius: 10
                border.width: 1
                border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)
            }

            DecisionsProjectPanel {
                model: filter.model
            }
        }
    }

    AbstractButton {
        objectName: "clearFilterButton"
        visible: filter.model.hasFolder
        anchors.left: pill.right
        anchors.leftMargin: 8
        anchors.verticalCenter: pill.verticalCenter
        width: 16
        height: 16
        Accessible.name: qsTr("Togli il filtro")
        onClicked: filter.model.clearFilter()
        contentItem: IconImage {
            name: Icons.name("xmark.circle.fill")
            color: ThemeManager.secondaryLabel
        }
        background: Item {}
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        QuickHelp {
            text: qsTr("Togli il filtro")
        }
    }
}
