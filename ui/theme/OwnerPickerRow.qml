import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// One name of the owner picker: avatar, name and the checkmark of the current owner.
AbstractButton {
    id: row

    required property string name
    required property string letter
    required property bool isMe
    required property bool isCurrent
    // What the row reads; the name unless told otherwise.
    property string label: name

    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    Accessible.name: name

    contentItem: Item {
        implicitWidth: avatar.width + 8 + label.implicitWidth + 12 + (check.visible ? check.width : 0)
        implicitHeight: Math.max(16, label.implicitHeight)

        Rectangle {
            id: avatar
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            radius: 8
            color: row.isMe ? ThemeManager.accent
                            : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.55)

            Text {
                anchors.centerIn: parent
                text: row.letter
                textFormat: Text.PlainText
                font.pixelSize: 9
                font.bold: true
                color: "white"
            }
        }

        Text {
            id: label
            anchors.left: avatar.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textFormat: Text.PlainText
            font.pixelSize: Fonts.body
            color: ThemeManager.ink
        }

        IconImage {
            id: check
            objectName: "currentMark"
            visible: row.isCurrent
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Fonts.caption
            height: Fonts.caption
            name: Icons.name("checkmark")
            color: ThemeManager.accent
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
