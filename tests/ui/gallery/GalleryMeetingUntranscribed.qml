import QtQuick
import Norvane.Detail

// The meeting page of a recording that was never transcribed.
MeetingDetailView {
    meetingID: "2026-03-08_09-00-00"
}
