import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The meeting above a run of actions in a project group: where they were written, its title
// and date; pressing it opens the meeting.
AbstractButton {
    id: header

    property string title
    property string dateText
    property bool handMade: false
    readonly property real textScale: ThemeManager.textScale

    signal openMeeting()

    objectName: "meetingSubHeader"
    leftPadding: 2
    topPadding: 2
    Accessible.name: title
    onClicked: header.openMeeting()

    contentItem: Row {
        spacing: 6

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            symbolName: header.handMade ? "pencil" : "sparkles"
            size: 9 * header.textScale
            color: ThemeManager.secondaryLabel
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.pixelSize: Fonts.caption * header.textScale
            color: ThemeManager.secondaryLabel
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("·")
            font.pixelSize: Fonts.caption * header.textScale
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.3)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.dateText
            textFormat: Text.PlainText
            font.pixelSize: Fonts.caption * header.textScale
            color: ThemeManager.secondaryLabel
        }
    }
    background: Item {}

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    FocusRing {}
}
