import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Home

// One coming event: its day, its time and service, and the brief, the note and the call.
Item {
    id: row

    required property int index
    required property string eventID
    required property string title
    required property string day
    required property string month
    required property string timeRange
    required property string service
    required property bool hasLink
    required property string meetingID
    required property bool hasBrief
    required property HomeViewModel home

    signal join(string eventID)

    implicitHeight: 58 + 24

    Rectangle {
        visible: row.index > 0
        x: 70
        width: parent.width - 70
        height: 1
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
    }

    Column {
        id: date
        x: 16
        width: 52
        anchors.verticalCenter: parent.verticalCenter
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: row.day
            font.family: "Noto Serif"
            font.pixelSize: Fonts.title
            font.weight: Font.Bold
            color: ThemeManager.ink
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: row.month
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
        }
    }

    Rectangle {
        id: bar
        x: date.x + date.width + 14
        anchors.verticalCenter: parent.verticalCenter
        width: 3
        height: 34
        radius: 1.5
        color: ThemeManager.accent
    }

    Column {
        x: bar.x + bar.width + 14
        width: buttons.x - x - 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "homeEventTitle"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Fonts.body
            font.weight: Font.Medium
            color: ThemeManager.ink
        }
        // In a narrow window the chip goes when it does not fit beside the time, and the time is
        // cut short rather than run under the buttons.
        Row {
            id: meta
            width: parent.width
            spacing: 6
            Text {
                id: time
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, meta.width))
                text: row.timeRange
                elide: Text.ElideRight
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
            }
            Rectangle {
                id: chip
                visible: time.implicitWidth + meta.spacing + width <= meta.width
                readonly property color tint: row.service.length > 0 ? ThemeManager.accent : ThemeManager.secondaryLabel
                anchors.verticalCenter: parent.verticalCenter
                width: servicePill.implicitWidth + 12
                height: servicePill.implicitHeight + 4
                radius: height / 2
                color: row.service.length > 0
                    ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.12)
                    : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.07)
                IconLabel {
                    id: servicePill
                    anchors.centerIn: parent
                    spacing: 3
                    icon.name: row.service.length > 0 ? "" : Icons.name("person.wave.2")
                    icon.width: 10
                    icon.height: 10
                    icon.color: parent.tint
                    text: row.service.length > 0 ? row.service : qsTr("Dal vivo")
                    font.pixelSize: Fonts.caption2
                    font.weight: Font.DemiBold
                    color: parent.tint
                }
            }
        }
    }

    HomeEventButtons {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        eventID: row.eventID
        hasLink: row.hasLink
        hasBrief: row.hasBrief
        hasMeeting: row.meetingID.length > 0
        home: row.home
        onJoin: row.join(row.eventID)
    }
}
