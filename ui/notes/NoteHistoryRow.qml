import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme

// One kept version in the history sheet's list: its date and what wrote it.
Rectangle {
    id: row

    required property int index
    required property string stamp
    required property string reasonLabel
    required property bool ai
    required property string symbol
    required property bool selected

    signal clicked()

    readonly property color tint: ai ? ThemeManager.accent : ThemeManager.secondaryLabel

    height: column.implicitHeight + 10
    radius: 8
    color: selected ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.16)
                    : "transparent"
    Accessible.role: Accessible.ListItem
    Accessible.name: stamp + " " + reasonLabel

    Column {
        id: column
        x: 8
        y: 5
        width: parent.width - 16
        spacing: 3

        Text {
            text: row.stamp
            font.pixelSize: Fonts.callout
            font.weight: Font.Medium
            color: ThemeManager.ink
        }
        Row {
            spacing: 6
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: Fonts.caption2
                height: Fonts.caption2
                name: Icons.name(row.symbol)
                color: row.tint
            }
            Text {
                text: row.reasonLabel
                font.pixelSize: Fonts.caption
                color: row.tint
            }
        }
    }

    TapHandler {
        onTapped: row.clicked()
    }
}
