import QtQuick
import Norvane.Window
import Norvane.Actions

// The people page as the window routes to it, made from its address when first shown.
PeopleView {
    id: page

    required property ContentViewModel windowView

    objectName: "peoplePage"
    onOpenMeetingRequested: id => page.windowView.routing.openMeeting(id)
}
