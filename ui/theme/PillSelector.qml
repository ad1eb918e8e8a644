import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norvane.Theme

// A segmented choice of pills. options: [{ value: …, label: qsTr("…") }]; pressing a pill
// emits activated(value). The host keeps `selection` (bound to its model), so that a change
// made elsewhere still shows after a pill was pressed.
Rectangle {
    id: root

    property var options: []
    property var selection
    property bool fill: false

    signal activated(var value)

    implicitWidth: row.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6
    radius: 11
    color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 3
        spacing: 2

        Repeater {
            model: root.options

            delegate: T.AbstractButton {
                id: pill

                required property var modelData
                readonly property bool selected: modelData.value === root.selection

                Layout.fillWidth: root.fill
                Layout.preferredWidth: root.fill ? 1 : implicitWidth
                implicitWidth: text.implicitWidth + 24
                implicitHeight: text.implicitHeight + 12
                Accessible.name: modelData.label
                Accessible.checked: selected

                onClicked: root.activated(modelData.value)

                contentItem: Item {}

                background: Rectangle {
                    radius: 8
                    color: pill.selected ? ThemeManager.card : "transparent"
                    Behavior on color {
                        ColorAnimation { duration: 150; easing.type: Easing.OutCubic }
                    }
                }

                Text {
                    id: text
                    anchors.centerIn: parent
                    text: pill.modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.callout
                    font.weight: pill.selected ? Font.DemiBold : Font.Normal
                    color: pill.selected ? ThemeManager.ink : ThemeManager.secondaryLabel
                }

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
                FocusRing {}
            }
        }
    }
}
