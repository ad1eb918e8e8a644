import QtQuick
import Norvane.Window
import Norvane.Actions

// The decisions page as the window routes to it, made from its address when first shown.
DecisionsView {
    id: page

    required property ContentViewModel windowView

    objectName: "decisionsPage"
    onOpen: id => page.windowView.routing.openMeeting(id)
    onOpenFolder: name => page.windowView.routing.openProject(name)
}
