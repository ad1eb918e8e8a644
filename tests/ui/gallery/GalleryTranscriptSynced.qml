import QtQuick
import Norvane.Detail

// The transcript tab of a recording with speakers and marked moments, opened by a search.
MeetingDetailView {
    meetingID: "2026-03-09_10-00-00"
    searchText: "budget"
}
