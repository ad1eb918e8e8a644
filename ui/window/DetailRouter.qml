import QtQuick
import Norvane.Theme
import Norvane.Window
import Norvane.Detail
import Norvane.Home
import Norvane.Projects

// The detail column: one page for the window's selection, built anew for each selection.
Item {
    id: router

    property ContentViewModel view

    Repeater {
        // One element per page identity: a new key builds a new page with its default state.
        model: router.view ? [router.view.pageKey] : []

        delegate: Loader {
            width: router.width
            height: router.height
            sourceComponent: {
                switch (router.view.pageName) {
                case "live":
                    return livePage
                case "meeting":
                    return meetingPage
                case "empty":
                    return emptyPage
                case "analytics":
                    return analyticsPage
                case "taccuino":
                    return taccuinoPage
                case "trash":
                    return trashPage
                case "shared":
                    return sharedPage
                case "folder":
                    return folderPage
                default:
                    return sectionPage
                }
            }
        }
    }

    Component {
        id: livePage
        LiveRecordingPane {
            objectName: "livePage"
            view: router.view
        }
    }

    Component {
        id: meetingPage
        MeetingDetailView {
            objectName: "meetingPage"
            meetingID: router.view.pageMeetingID
            searchText: router.view.searchText
            focusFile: router.view.focusFile
            focusLine: router.view.focusLine
            viewMode: router.view.viewMode
            onOpenMeetingRequested: id => router.view.openMeeting(id)
            onOpenProjectRequested: name => router.view.openProject(name)
            onViewModeEdited: mode => router.view.viewMode = mode
        }
    }

    Component {
        id: emptyPage
        EmptyState {
            objectName: "emptyState"
        }
    }

    Component {
        id: analyticsPage
        AnalyticsView {
            objectName: "analyticsPage"
        }
    }

    Component {
        id: taccuinoPage
        TaccuinoView {
            objectName: "taccuinoPage"
        }
    }

    Component {
        id: trashPage
        TrashView {
            objectName: "trashPage"
        }
    }

    Component {
        id: sharedPage
        SharedListView {
            objectName: "sharedPage"
            onOpenMeeting: id => router.view.openMeeting(id)
            onOpenProject: name => router.view.openProject(name)
        }
    }

    Component {
        id: folderPage
        FolderSummaryView {
            objectName: "folderPage"
            folder: router.view.selPayload
            onOpenMeeting: id => router.view.openMeeting(id)
        }
    }

    Component {
        id: sectionPage
        SectionPage {
            objectName: "sectionPage"
            view: router.view
        }
    }
}
