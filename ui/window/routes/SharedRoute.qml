import QtQuick
import Norvane.Window
import Norvane.Projects

// The shared pages as the window routes to it, made from its address when first shown.
SharedListView {
    id: page

    required property ContentViewModel windowView

    objectName: "sharedPage"
    onOpenMeeting: id => page.windowView.routing.openMeeting(id)
    onOpenProject: name => page.windowView.routing.openProject(name)
}
