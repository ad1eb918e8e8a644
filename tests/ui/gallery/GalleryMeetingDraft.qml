import QtQuick
import Norvane.Detail

// The meeting page of a prepared note, before its recording.
MeetingDetailView {
    meetingID: "2026-03-05_15-00-00"
}
