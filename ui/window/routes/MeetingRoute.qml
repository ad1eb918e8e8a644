import QtQuick
import Norvane.Window
import Norvane.Detail

// The meeting page as the window routes to it, made from its address when first shown.
MeetingDetailView {
    id: page

    required property ContentViewModel windowView

    objectName: "meetingPage"
    searchText: windowView.searchText
    focusFile: windowView.routing.focusFile
    focusLine: windowView.routing.focusLine
    viewMode: windowView.routing.viewMode
    callJoiner: windowView.callJoiner
    onOpenMeetingRequested: id => page.windowView.routing.openMeeting(id)
    onOpenProjectRequested: name => page.windowView.routing.openProject(name)
    onCompareRequested: id => page.windowView.commands.compareWith(id)
    onViewModeEdited: mode => page.windowView.routing.viewMode = mode
}
