import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// "Fonti": one chip per meeting the answer drew on; a chip opens its meeting.
Column {
    id: sources

    property var ids: []
    property var titles: []

    signal open(string meetingID)

    spacing: 6

    Text {
        text: qsTr("Fonti")
        font.pixelSize: Fonts.caption
        font.weight: Font.DemiBold
        color: ThemeManager.secondaryLabel
    }

    FlowLayout {
        width: parent.width
        spacing: 6

        Repeater {
            model: sources.ids
            delegate: AbstractButton {
                id: chip
                required property int index
                required property string modelData
                objectName: "askSourceChip"
                implicitWidth: chipLabel.implicitWidth + 16
                implicitHeight: chipLabel.implicitHeight + 8
                Accessible.name: sources.titles[chip.index]
                onClicked: sources.open(chip.modelData)

                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.1)
                }
                contentItem: Item {
                    Row {
                        id: chipLabel
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        IconImage {
                            anchors.verticalCenter: parent.verticalCenter
                            name: Icons.name("doc.text")
                            sourceSize: Qt.size(11, 11)
                            color: ThemeManager.accent
                        }
                        Text {
                            text: sources.titles[chip.index]
                            textFormat: Text.PlainText
                            font.pixelSize: Fonts.caption
                            color: ThemeManager.accent
                        }
                    }
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }
}
