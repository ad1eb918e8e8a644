import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// The "Nota" group of the new-action sheet: a menu of the 40 newest meetings.
Column {
    id: group

    required property NewActionSheetModel model

    spacing: 4

    Text {
        text: qsTr("Nota")
        font.pixelSize: Fonts.caption
        font.weight: Font.DemiBold
        color: ThemeManager.secondaryLabel
    }

    AbstractButton {
        id: menuButton
        objectName: "meetingMenu"
        Accessible.name: qsTr("Nota")
        onClicked: menu.open()

        contentItem: Row {
            spacing: 6

            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: Fonts.caption
                height: Fonts.caption
                name: Icons.name("doc.text")
                color: ThemeManager.secondaryLabel
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 320)
                text: group.model.targetTitle
                textFormat: Text.PlainText
                font.pixelSize: Fonts.body
                color: ThemeManager.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: Fonts.caption2
                height: Fonts.caption2
                name: Icons.name("chevron.up.chevron.down")
                color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.3)
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        ThemedMenu {
            id: menu
            y: menuButton.height

            Repeater {
                model: group.model.menuLabels

                ThemedMenuItem {
                    required property int index
                    required property string modelData
                    text: modelData
                    onTriggered: group.model.chooseMeeting(index)
                }
            }
        }
    }
}
