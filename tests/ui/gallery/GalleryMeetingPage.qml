import QtQuick
import Norvane.Detail

// The meeting page over the screenshots' meeting with a long note.
MeetingDetailView {
    meetingID: "2026-03-04_11-00-00"
}
