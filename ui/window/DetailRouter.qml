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

    // A new key builds a new page with its default state. The page it replaces is hidden, writes
    // its drafts at once and is torn down after the window's next frame, so that taking it apart
    // does not hold up the new page's first frame; when no frame will come (the window hidden,
    // minimised or never drawn) it goes on a later turn.
    readonly property string pageKey: view ? view.routing.pageKey : ""
    property Item current: null
    // Every page replaced and not yet torn down.
    property var retired: []

    onPageKeyChanged: build()
    Component.onCompleted: build()

    // The page's own scroller, for the keys that move it; a page without one takes none.
    PageKeys {
        target: router.current && router.current.item && router.current.item.scroller !== undefined
            ? router.current.item.scroller : null
    }

    function build() {
        const old = router.current
        const meetingID = view && view.routing.pageName === "meeting" ? view.routing.pageMeetingID : ""
        if (old) {
            old.retire()
            // A page of the same meeting takes back what the replaced one leaves: that one goes first.
            if (old.meetingID.length > 0 && old.meetingID === meetingID)
                old.destroy()
            else
                router.retired = router.retired.concat([old])
        }
        router.current = view ? holderComponent.createObject(router, {
            pageName: view.routing.pageName,
            meetingID: meetingID,
            folder: view.routing.pageName === "folder" ? view.routing.selPayload : ""
        }) : null
        if (router.retired.length > 0 && !router.framesComing())
            Qt.callLater(router.dropRetired)
    }

    function framesComing() {
        const window = router.Window.window
        return window !== null && window.visible && window.visibility !== Window.Minimized
    }

    function dropRetired() {
        if (router.retired.length === 0)
            return
        const pages = router.retired
        router.retired = []
        for (const holder of pages)
            holder.destroy()
    }

    Connections {
        target: router.Window.window
        enabled: router.retired.length > 0
        function onFrameSwapped() {
            Qt.callLater(router.dropRetired)
        }
        function onVisibilityChanged() {
            if (!router.framesComing())
                Qt.callLater(router.dropRetired)
        }
    }

    // A window that is shown but not drawn (covered, off screen) sends no frame: the replaced
    // pages go all the same.
    Timer {
        interval: 500
        running: router.retired.length > 0
        onTriggered: router.dropRetired()
    }

    Component {
        id: holderComponent

        Loader {
            id: holder
            // Fixed when the page is made: a replaced page keeps the meeting or project it was
            // made for.
            property string pageName
            property string meetingID
            property string folder

            function retire() {
                visible = false
                if (pageName === "meeting" && item)
                    item.model.drafts.flushSaves()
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

            // Inside the holder, so that these pages take the holder's meeting or project and no other.
            Component {
                id: meetingPage
                MeetingDetailView {
                    objectName: "meetingPage"
                    meetingID: holder.meetingID
                    searchText: router.view.searchText
                    focusFile: router.view.routing.focusFile
                    focusLine: router.view.routing.focusLine
                    viewMode: router.view.routing.viewMode
                    onOpenMeetingRequested: id => router.view.routing.openMeeting(id)
                    onOpenProjectRequested: name => router.view.routing.openProject(name)
                    onCompareRequested: id => router.view.commands.compareWith(id)
                    callJoiner: router.view.callJoiner
                    onViewModeEdited: mode => router.view.routing.viewMode = mode
                }
            }

            Component {
                id: folderPage
                FolderSummaryView {
                    objectName: "folderPage"
                    folder: holder.folder
                    onOpenMeeting: id => router.view.routing.openMeeting(id)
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
            onOpen: id => router.view.routing.openMeeting(id)
            onOpenFolder: name => router.view.routing.openProject(name)
        }
    }

    Component {
        id: actionsPage
        ActionsView {
            objectName: "actionsPage"
            onOpenMeetingRequested: id => router.view.routing.openMeeting(id)
            onOpenProjectRequested: name => router.view.routing.openProject(name)
        }
    }

    Component {
        id: peoplePage
        PeopleView {
            objectName: "peoplePage"
            onOpenMeetingRequested: id => router.view.routing.openMeeting(id)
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
            onOpenMeetingRequested: id => router.view.routing.openMeeting(id)
            onOpenMemoryRequested: (id, file, line) => router.view.routing.openAtPlace(id, file, line)
            onAskRequested: question => router.view.commands.askAcrossAll(question)
            onRecordRequested: (title, id, url) => router.view.commands.recordEvent(title, id, url)
            onShowActionsRequested: router.view.routing.showActions()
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
            onOpenMeetingRequested: id => router.view.routing.openMeeting(id)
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
            onOpenMeeting: id => router.view.routing.openMeeting(id)
            onOpenProject: name => router.view.routing.openProject(name)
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
