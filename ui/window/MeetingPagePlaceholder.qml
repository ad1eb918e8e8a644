import QtQuick
import Norvane.Theme

// Stands in for the meeting page until it arrives; same properties and signals.
Item {
    id: page

    property string meetingID
    property string searchText
    property string focusFile
    property int focusLine: -1
    property int viewMode: 0
    // Only the stand-in shows it.
    property string meetingTitle

    signal openMeetingRequested(string id)
    signal openProjectRequested(string name)
    signal viewModeEdited(int mode)

    Text {
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 22
        font.weight: Font.DemiBold
        color: ThemeManager.ink
        text: page.meetingTitle
    }
}
