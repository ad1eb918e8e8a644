import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// A filter pill: its symbol, label and value, drawn in the accent while its filter is active,
// opening a popover of rows under it; an active, clearable pill has a clear button after it.
// The rows go inside as children; `show` is the flag the host keeps for the popover.
Row {
    id: group

    property string symbol
    property string prefix
    property string value
    property bool active: false
    property bool clearable: false
    property bool show: false
    default property alias rows: column.data
    readonly property color tone: active ? ThemeManager.accent : ThemeManager.ink

    signal showRequested(bool show)
    signal cleared()

    spacing: 6

    AbstractButton {
        id: pill
        objectName: "filterPill"
        leftPadding: 10
        rightPadding: 10
        topPadding: 5
        bottomPadding: 5
        Accessible.name: group.prefix + " " + group.value
        onClicked: group.showRequested(true)

        contentItem: Row {
            spacing: 6

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                symbolName: group.symbol
                size: 11 * ThemeManager.textScale
                color: group.tone
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: group.prefix
                font.pixelSize: Fonts.callout * ThemeManager.textScale
                color: ThemeManager.secondaryLabel
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: group.value
                textFormat: Text.PlainText
                maximumLineCount: 1
                font.pixelSize: Fonts.callout * ThemeManager.textScale
                font.weight: Font.Medium
                color: group.tone
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                symbolName: "chevron.down"
                size: 9 * ThemeManager.textScale
                color: group.tone
            }
        }

        background: Rectangle {
            radius: height / 2
            color: group.active ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.14)
                                : ThemeManager.card
            border.width: 1
            border.color: group.active
                ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.4)
                : Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        FocusRing {}

        RowPopover {
            objectName: "filterPopover"
            wanted: group.show
            onDismissed: group.showRequested(false)

            Column {
                id: column
                padding: 6
                spacing: 1
                width: Math.max(210, implicitWidth)
            }
        }
    }

    AbstractButton {
        objectName: "clearFilter"
        visible: group.active && group.clearable
        anchors.verticalCenter: pill.verticalCenter
        padding: 2
        Accessible.name: qsTr("Togli il filtro")
        onClicked: group.cleared()

        contentItem: Symbol {
            symbolName: "xmark.circle.fill"
            size: 14 * ThemeManager.textScale
            color: ThemeManager.secondaryLabel
        }
        background: Item {}

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        QuickHelp {
            text: qsTr("Togli il filtro")
        }
        FocusRing {}
    }
}
