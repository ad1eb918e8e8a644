import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Window

// The status of the running session, from any page; a tap leads to the meeting being recorded.
Rectangle {
    id: pill

    property SidebarHeaderModel header

    readonly property color phaseColor: header.phaseTint === "red" ? ThemeManager.systemRed
        : header.phaseTint === "accent" ? ThemeManager.accent
        : ThemeManager.secondaryLabel

    implicitHeight: content.implicitHeight + 16
    radius: 10
    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.1)
    border.width: 1
    border.color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.25)
    Accessible.role: Accessible.Button
    Accessible.name: header.pillStatus

    Row {
        id: content
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 20
        spacing: 8

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.header.phaseSymbol.length > 0
            width: 16
            height: 16
            name: visible ? Icons.name(pill.header.phaseSymbol) : ""
            color: pill.phaseColor
        }

        Column {
            id: lines
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 8 - 20 - (pill.header.phaseSymbol.length > 0 ? 24 : 0)
            spacing: 1

            Text {
                objectName: "pillStatus"
                width: parent.width
                text: pill.header.pillStatus
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Fonts.callout
                font.weight: Font.DemiBold
                color: ThemeManager.ink
            }
            Text {
                objectName: "pillTime"
                visible: pill.header.recording
                text: pill.header.timeText
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: Fonts.subheadline
                color: ThemeManager.systemRed
            }
        }
    }

    IconImage {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: pill.header.recording
        width: 10
        height: 10
        name: Icons.name("chevron.right")
        color: ThemeManager.secondaryLabel
    }

    BusyIndicator {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: !pill.header.recording
        running: visible
        width: 16
        height: 16
        padding: 0
    }

    TapHandler {
        onTapped: pill.header.openLiveMeeting()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    QuickHelp {
        text: qsTr("Vai alla nota in registrazione")
    }
}
