import QtQuick
import Norvane.Theme

// One meeting in a list: title, date, the note's opening line and the markers. The page wraps
// it in a button that opens the meeting.
Item {
    id: card

    property alias meetingId: model.meetingId
    property bool showIncipit: false
    readonly property alias model: model

    implicitWidth: 420
    implicitHeight: content.implicitHeight + 32

    MeetingCardModel {
        id: model
    }

    SoftCard {
        anchors.fill: parent
        cornerRadius: 12
        padding: 16
    }

    Row {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        ThemeIcon {
            y: 2
            width: Fonts.title3
            height: Fonts.title3
            name: Icons.name("doc.text")
            color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.85)
        }

        Column {
            width: content.width - Fonts.title3 - content.spacing
            spacing: 6

            Item {
                width: parent.width
                height: Math.max(titleText.implicitHeight, dateText.implicitHeight)

                Text {
                    id: titleText
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - dateText.implicitWidth - 8)
                    text: model.title
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.body
                    font.weight: Font.Medium
                    color: ThemeManager.ink
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }

                Text {
                    id: dateText
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.dateText
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.caption
                    color: ThemeManager.secondaryLabel
                }
            }

            // Its room is kept while the files are read, so that the card does not grow then.
            Text {
                visible: card.showIncipit && (model.incipit.length > 0 || !model.detailsKnown)
                width: parent.width
                text: model.incipit
                textFormat: Text.PlainText
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            MeetingCardMarkers {
                width: parent.width
                model: model
            }
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
