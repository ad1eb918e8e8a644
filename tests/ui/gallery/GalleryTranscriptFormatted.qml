import QtQuick
import Norvane.Detail

// The transcript tab showing the formatted prose under the player bar.
MeetingDetailView {
    id: page
    meetingID: "2026-03-10_10-00-00"
    Component.onCompleted: Qt.callLater(() => page.model.tab = 2)
}
