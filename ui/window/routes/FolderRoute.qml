import QtQuick
import Norvane.Window
import Norvane.Projects

// A project's page as the window routes to it, made from its address when first shown.
FolderSummaryView {
    id: page

    required property ContentViewModel windowView

    objectName: "folderPage"
    onOpenMeeting: id => page.windowView.routing.openMeeting(id)
}
