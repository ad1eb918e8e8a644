import QtQuick
import Norvane.Detail

// The transcript tab of a recording that was never transcribed: the button that does it.
MeetingDetailView {
    id: page
    meetingID: "2026-03-08_09-00-00"
    Component.onCompleted: Qt.callLater(() => page.model.tab = 2)
}
