import QtQuick
import Norvane.Window
import Norvane.Projects

// The question across all meetings as the window routes to it, made from its address when
// first shown.
AskAllView {
    id: page

    required property ContentViewModel windowView

    objectName: "askAllPage"
    model: windowView.askAllModel
    store: windowView.store
    onOpenMeetingRequested: id => page.windowView.routing.openMeeting(id)
}
