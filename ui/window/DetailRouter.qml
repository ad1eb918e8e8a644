import QtQuick
import Norvane.Theme
import Norvane.Window
import Norvane.Detail
import Norvane.Actions
import Norvane.Projects
import Norvane.Home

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
                case "decisions":
                    return decisionsPage
                case "actions":
                    return actionsPage
                case "people":
                    return peoplePage
                case "home":
                    return homePage
                case "askAll":
                    return askAllPage
                case "compare":
                    return comparePage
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
            onCompareRequested: id => router.view.compareWith(id)
            callJoiner: router.view.callJoiner
            onViewModeEdited: mode => router.view.viewMode = mode
        }
    }

    Component {
        id: decisionsPage
        DecisionsView {
            objectName: "decisionsPage"
            onOpen: id => router.view.openMeeting(id)
            onOpenFolder: name => router.view.openProject(name)
        }
    }

    Component {
        id: actionsPage
        ActionsView {
            objectName: "actionsPage"
            onOpenMeetingRequested: id => router.view.openMeeting(id)
            onOpenProjectRequested: name => router.view.openProject(name)
        }
    }

    Component {
        id: peoplePage
        PeopleView {
            objectName: "peoplePage"
            onOpenMeetingRequested: id => router.view.openMeeting(id)
        }
    }

    Component {
        id: emptyPage
        EmptyState {
            objectName: "emptyState"
        }
    }

    Component {
        id: homePage
        HomeView {
            objectName: "homePage"
            store: router.view.store
            calendar: CalendarStore
            recorder: router.view.recorder
            callJoiner: router.view.callJoiner
            onOpenMeetingRequested: id => router.view.openMeeting(id)
            onOpenMemoryRequested: (id, file, line) => router.view.openAtPlace(id, file, line)
            onAskRequested: question => router.view.askAcrossAll(question)
            onRecordRequested: (title, id, url) => router.view.recordEvent(title, id, url)
            onShowActionsRequested: router.view.showActions()
        }
    }

    Component {
        id: analyticsPage
        AnalyticsView {
            objectName: "analyticsPage"
        }
    }

    Component {
        id: askAllPage
        AskAllView {
            objectName: "askAllPage"
            model: router.view.askAllModel
            store: router.view.store
            onOpenMeetingRequested: id => router.view.openMeeting(id)
        }
    }

    Component {
        id: taccuinoPage
        TaccuinoView {
            objectName: "taccuinoPage"
        }
    }

    Component {
        id: comparePage
        ComparisonView {
            objectName: "comparePage"
            model: router.view.compareModel
            store: router.view.store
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
