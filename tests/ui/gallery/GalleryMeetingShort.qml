import QtQuick
import Norvane.Detail

// The meeting page of a recording with too little speech for a note.
MeetingDetailView {
    meetingID: "2026-03-06_09-00-00"
}
