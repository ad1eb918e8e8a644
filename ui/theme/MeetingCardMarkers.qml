import QtQuick
import Norvane.Theme

// The card's marker row: duration, brief, attachments, published or private, project, chevron.
Item {
    id: row

    required property MeetingCardModel model
    readonly property color faint: Qt.rgba(ThemeManager.secondaryLabel.r, ThemeManager.secondaryLabel.g,
                                           ThemeManager.secondaryLabel.b, 0.55)

    implicitHeight: markers.implicitHeight

    Row {
        id: markers
        spacing: 10

        Row {
            visible: row.model.durationText.length > 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            ThemeIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: Fonts.caption2
                height: Fonts.caption2
                name: Icons.name("clock")
                color: ThemeManager.secondaryLabel
            }
            Text {
                text: row.model.durationText
                textFormat: Text.PlainText
                font.pixelSize: Fonts.caption2
                color: ThemeManager.secondaryLabel
            }
        }

        ThemeIcon {
            visible: row.model.hasBrief
            anchors.verticalCenter: parent.verticalCenter
            width: Fonts.caption
            height: Fonts.caption
            name: Icons.name("sparkles")
            color: row.faint
        }

        ThemeIcon {
            visible: row.model.hasAttachments
            anchors.verticalCenter: parent.verticalCenter
            width: Fonts.caption
            height: Fonts.caption
            name: Icons.name("paperclip")
            color: row.faint
        }

        ThemeIcon {
            objectName: "publication"
            anchors.verticalCenter: parent.verticalCenter
            width: Fonts.caption
            height: Fonts.caption
            name: Icons.name(row.model.published ? "link" : "lock.fill")
            color: row.model.published ? ThemeManager.accent : row.faint
        }

        Rectangle {
            objectName: "project"
            visible: row.model.folderName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: project.implicitWidth + 14
            height: project.implicitHeight + 4
            radius: height / 2
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)

            Text {
                id: project
                anchors.centerIn: parent
                text: row.model.folderName
                textFormat: Text.PlainText
                font.pixelSize: Fonts.caption2
                color: ThemeManager.secondaryLabel
            }
        }
    }

    ThemeIcon {
        anchors.right: parent.right
        anchors.verticalCenter: markers.verticalCenter
        width: Fonts.caption2
        height: Fonts.caption2
        name: Icons.name("chevron.right")
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.3)
    }
}
