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

    // One page per page identity: a new key builds a new page with its default state. The page
    // it replaces is hidden, writes its drafts at once and is torn down after the new page's
    // first frame, so that taking it apart does not hold up that frame.
    readonly property string pageKey: view ? view.pageKey : ""
    property Item current: null
    property var retired: []

    onPageKeyChanged: build()
    Component.onCompleted: build()

    function build() {
        // At most one page waits: one left from an earlier selection goes now.
        dropRetired()
        const old = router.current
        const meetingID = view && view.pageName === "meeting" ? view.pageMeetingID : ""
        if (old) {
            old.retire()
            // A page of the same meeting reads what the retired one leaves: that one goes first.
            if (old.meetingID.length > 0 && old.meetingID === meetingID)
                old.destroy()
            else
                router.retired = [old]
        }
        router.current = view ? holderComponent.createObject(router, {
            pageName: view.pageName,
            meetingID: meetingID
        }) : null
        if (!(router.Window.window && router.Window.window.visible))
            dropRetired()
    }

    function dropRetired() {
        if (router.retired.length === 0)
            return
        for (const holder of router.retired)
            holder.destroy()
        router.retired = []
    }

    Connections {
        target: router.Window.window
        enabled: router.retired.length > 0
        function onFrameSwapped() { Qt.callLater(router.dropRetired) }
    }

    Component {
        id: holderComponent

        Loader {
            id: holder
            // Fixed when the page is made: a retired page keeps showing what it was made for.
            property string pageName
            property string meetingID

            function retire() {
                visible = false
                if (pageName === "meeting" && item)
                    item.model.flushSaves()
            }

            width: router.width
            height: router.height
            sourceComponent: {
                switch (holder.pageName) {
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

            // Inside the holder, so that the page takes the holder's meeting and no other.
            Component {
                id: meetingPage
                MeetingDetailView {
                    objectName: "meetingPage"
                    meetingID: holder.meetingID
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
