import QtQuick
import Norvane.Detail

// A meeting with twelve attachments, both conflict banners and a failed attachment's notice.
MeetingDetailView {
    id: page
    meetingID: "2026-03-11_10-00-00"
    // A file that is no longer where it was chosen fails, and its notice stays.
    Component.onCompleted: Qt.callLater(() => page.model.attachments.add([Qt.resolvedUrl("file:///tmp/norvane-screens-missing/Offerta.pdf")]))
}
