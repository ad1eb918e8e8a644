import QtQuick
import Norvane.Detail

// The web-link popover of a meeting, open: `meeting` chooses a published one or not.
MeetingDetailView {
    id: page
    property string meeting: "2026-03-07_10-00-00"
    meetingID: meeting
    Component.onCompleted: Qt.callLater(() => page.model.sharing.showShare = true)
}
