import QtQuick
import Norvane.Window
import Norvane.Actions

// The actions page as the window routes to it, made from its address when first shown.
ActionsView {
    id: page

    required property ContentViewModel windowView

    objectName: "actionsPage"
    onOpenMeetingRequested: id => page.windowView.routing.openMeeting(id)
    onOpenProjectRequested: name => page.windowView.routing.openProject(name)
}
