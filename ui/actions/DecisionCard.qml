import QtQuick
import QtQuick.Controls
import Norvane.Theme

// One meeting's decisions: the project chip, the meeting button and one row per decision.
SoftCard {
    id: card

    property string meetingID
    property string title
    property string dateText
    property string folderName
    property color projectColor
    property var decisions: []

    signal open(string meetingID)
    signal openFolder(string name)

    objectName: "decisionCard"
    padding: 18
    cornerRadius: 14
    implicitHeight: body.implicitHeight + 36

    Column {
        id: body
        width: card.contentWidth
        spacing: 14

        Row {
            id: header
            spacing: 6
            height: Math.max(chip.implicitHeight, meetingButton.implicitHeight)

            AbstractButton {
                id: chip
                objectName: "projectChip"
                visible: card.folderName.length > 0
                y: (header.height - height) / 2
                leftPadding: 7
                rightPadding: 7
                topPadding: 3
                bottomPadding: 3
                text: card.folderName
                Accessible.name: card.folderName
                onClicked: card.openFolder(card.folderName)

                contentItem: Row {
                    spacing: 4
                    ThemeIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        name: Icons.name("folder.fill")
                        color: card.projectColor
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.folderName
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        color: card.projectColor
                        font.pixelSize: Fonts.caption * ThemeManager.textScale
                        font.weight: Font.Medium
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(card.projectColor.r, card.projectColor.g, card.projectColor.b, 0.12)
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
                QuickHelp {
                    text: qsTr("Apri il riepilogo del progetto")
                }
            }

            AbstractButton {
                id: meetingButton
                objectName: "meetingButton"
                y: (header.height - height) / 2
                text: card.title
                Accessible.name: card.title + " · " + card.dateText
                onClicked: card.open(card.meetingID)

                contentItem: Row {
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        // Sized from the card so the button never feeds back into its own width.
                        width: Math.max(0, Math.min(implicitWidth, card.contentWidth - (chip.visible ? chip.implicitWidth + header.spacing : 0) - dot.implicitWidth - date.implicitWidth - chevron.width - 18))
                        text: card.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: ThemeManager.ink
                        font.pixelSize: Fonts.headline * ThemeManager.textScale
                        font.weight: Font.DemiBold
                    }
                    Text {
                        id: dot
                        anchors.verticalCenter: parent.verticalCenter
                        text: "·"
                        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.3)
                        font.pixelSize: Fonts.headline * ThemeManager.textScale
                    }
                    Text {
                        id: date
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.dateText
                        textFormat: Text.PlainText
                        color: ThemeManager.secondaryLabel
                        font.pixelSize: Fonts.subheadline * ThemeManager.textScale
                    }
                    ThemeIcon {
                        id: chevron
                        anchors.verticalCenter: parent.verticalCenter
                        width: 9
                        height: 9
                        name: Icons.name("chevron.right")
                        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.3)
                    }
                }
                background: Item {}
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
                QuickHelp {
                    text: qsTr("Apri l'incontro")
                }
            }
        }

        Column {
            width: parent.width
            spacing: 11

            Repeater {
                model: card.decisions

                Row {
                    id: decisionRow
                    required property string modelData
                    objectName: "decisionRow"
                    width: parent.width
                    spacing: 10

                    ThemeIcon {
                        y: 3
                        width: 11
                        height: 11
                        name: Icons.name("checkmark.seal.fill")
                        color: Qt.rgba(0.16, 0.6, 0.34, 1)
                    }
                    Text {
                        width: decisionRow.width - 21
                        text: decisionRow.modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        lineHeightMode: Text.FixedHeight
                        lineHeight: Math.ceil(fontInfo.pixelSize * 1.2) + 3
                        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.9)
                        font.pixelSize: Fonts.body * ThemeManager.textScale
                    }
                }
            }
        }
    }
}
