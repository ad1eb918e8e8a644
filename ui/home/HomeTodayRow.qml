import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Home

// One action due today or overdue; a click opens its meeting.
AbstractButton {
    id: row

    required property int index
    required property string actionID
    required property string body
    required property string meetingTitle
    required property string meetingID
    required property bool hasDue
    required property string dueText
    required property bool late
    required property HomeViewModel home
    readonly property color dueColor: late ? ThemeManager.systemRed : ThemeManager.accent

    objectName: "homeTodayRow"
    implicitHeight: texts.implicitHeight + 20
    Accessible.name: body
    onClicked: home.openAction(meetingID)

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Item {
        Rectangle {
            visible: row.index > 0
            x: 44
            width: parent.width - 44
            height: 1
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
        }
        Rectangle {
            id: marker
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            radius: 7.5
            color: "transparent"
            border.width: 1.5
            border.color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.7)
        }
        Column {
            id: texts
            x: marker.x + marker.width + 12
            width: (pill.visible ? pill.x : parent.width - 16) - x - 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Text {
                width: parent.width
                text: row.body
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: ThemeManager.ink
            }
            Text {
                width: parent.width
                text: row.meetingTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
            }
        }
        Rectangle {
            id: pill
            objectName: "homeDuePill"
            visible: row.hasDue
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: dueLabel.implicitWidth + 16
            height: dueLabel.implicitHeight + 6
            radius: height / 2
            color: Qt.rgba(row.dueColor.r, row.dueColor.g, row.dueColor.b, 0.12)
            Text {
                id: dueLabel
                anchors.centerIn: parent
                text: row.dueText
                font.pixelSize: Fonts.caption
                font.weight: Font.Medium
                color: row.dueColor
            }
        }
    }
}
