import QtQuick
import Norvane.Detail

// The meeting page opened on the personal notes.
MeetingDetailView {
    meetingID: "2026-03-04_11-00-00"
    focusFile: "mynotes.md"
}
