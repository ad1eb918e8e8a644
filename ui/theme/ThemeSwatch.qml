import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme

// The preview tile of a colour preset, from which the user picks a theme.
T.AbstractButton {
    id: swatch

    required property var preset
    property bool selected: false
    readonly property bool dark: ThemeManager.dark

    implicitWidth: 96
    implicitHeight: column.implicitHeight
    Accessible.name: preset.name
    Accessible.checked: selected

    contentItem: Item {}

    Column {
        id: column
        width: swatch.width
        spacing: 6

        Item {
            width: parent.width
            height: 46

            Rectangle {
                id: tile
                anchors.fill: parent
                radius: 7
                color: swatch.preset.sidebarColor(swatch.dark)

                // The background right of the 16-point sidebar strip, rounded on the right only.
                Rectangle {
                    x: 16
                    width: parent.width - 16
                    height: parent.height
                    radius: 7
                    color: swatch.preset.bgColor(swatch.dark)
                }
                Rectangle {
                    x: 16
                    width: 7
                    height: parent.height
                    color: swatch.preset.bgColor(swatch.dark)
                }

                Text {
                    x: 16 + 6
                    y: 6
                    text: qsTr("Aa")
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    font.family: "Noto Serif"
                    color: swatch.preset.inkColor(swatch.dark)
                }

                Rectangle {
                    width: 9
                    height: 9
                    radius: 4.5
                    x: parent.width - width - 6
                    y: parent.height - height - 6
                    color: swatch.preset.accentColor(swatch.dark)
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: 7
                color: "transparent"
                border.width: swatch.selected ? 2 : 1
                border.color: swatch.selected ? swatch.preset.accentColor(swatch.dark)
                    : Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.12)
            }
        }

        Row {
            spacing: 4

            IconImage {
                visible: swatch.selected
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                name: Icons.name("checkmark.circle.fill")
                color: swatch.preset.accentColor(swatch.dark)
            }

            Text {
                text: swatch.preset.name
                textFormat: Text.PlainText
                font.pixelSize: Fonts.caption
                color: ThemeManager.label
            }
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
