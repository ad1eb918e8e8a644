import QtQuick
import QtQuick.Layouts
import Norvane.Theme

// One meeting's decisions: its title and date, then each decision with its seal. A click opens
// the meeting.
Item {
    id: card

    property var group

    signal clicked()

    implicitHeight: column.implicitHeight + 28

    SoftCardShadow {
        anchors.fill: parent
        cornerRadius: 10
        hovering: hover.hovered
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
    }

    Column {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 8

        RowLayout {
            width: parent.width
            spacing: 6

            Text {
                Layout.maximumWidth: parent.width * 0.6
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: Fonts.subheadline
                font.weight: Font.DemiBold
                color: ThemeManager.ink
                text: card.group.title
            }
            Text {
                textFormat: Text.PlainText
                font.pixelSize: Fonts.subheadline
                color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.26)
                text: "·"
            }
            Text {
                textFormat: Text.PlainText
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
                text: card.group.dateText
            }
            Item {
                Layout.fillWidth: true
            }
            ThemeIcon {
                name: Icons.name("chevron.right")
                sourceSize: Qt.size(9, 9)
                color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.26)
            }
        }
        Repeater {
            model: card.group.texts

            delegate: Row {
                required property string modelData

                width: column.width
                spacing: 8

                ThemeIcon {
                    y: 2
                    name: Icons.name("checkmark.seal.fill")
                    sourceSize: Qt.size(10, 10)
                    color: Qt.rgba(0.16, 0.60, 0.34, 1)
                }
                Text {
                    width: parent.width - 18
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.body
                    color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.9)
                    text: modelData
                }
            }
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: card.clicked()
    }
}
