import QtQuick
import Norvane.Theme
import Norvane.Window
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
    // The pages made from their addresses, by name: their files under "routes/".
    readonly property var routes: ({
        live: "LiveRoute.qml",
        meeting: "MeetingRoute.qml",
        folder: "FolderRoute.qml",
        decisions: "DecisionsRoute.qml",
        actions: "ActionsRoute.qml",
        people: "PeopleRoute.qml",
        analytics: "AnalyticsRoute.qml",
        askAll: "AskAllRoute.qml",
        compare: "CompareRoute.qml",
        taccuino: "TaccuinoRoute.qml",
        trash: "TrashRoute.qml",
        shared: "SharedRoute.qml"
    })

    onPageKeyChanged: build()
    Component.onCompleted: {
        build()
        // A window made after the library was read (one first shown from the tray) reads ahead at once.
        if (readAheadWanted)
            Qt.callLater(readNextAhead)
    }

    // Once the library is read, the other pages' files are read ahead on the engine's loader
    // thread, one after another, so that a page's first visit does not wait for them. Kept
    // here, the files stay read.
    property var readAhead: []
    readonly property bool readAheadWanted: view !== null && view.store.loaded
    onReadAheadWantedChanged: if (readAheadWanted) Qt.callLater(readNextAhead)

    function readNextAhead() {
        const names = Object.keys(router.routes)
        if (router.readAhead.length >= names.length)
            return
        const url = Qt.resolvedUrl("routes/" + router.routes[names[router.readAhead.length]])
        const component = Qt.createComponent(url, Component.Asynchronous, router)
        router.readAhead.push(component)
        if (component.status === Component.Loading)
            component.statusChanged.connect(router.readNextAhead)
        else
            Qt.callLater(router.readNextAhead)
    }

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
            // The home page and the plain states are made from this file; every other page from
            // its address when it is first shown, so that none of them is read before the
            // window's first frame.
            Component.onCompleted: {
                const route = router.routes[holder.pageName]
                if (route !== undefined) {
                    const initial = {windowView: router.view}
                    if (holder.pageName === "meeting")
                        initial.meetingID = holder.meetingID
                    if (holder.pageName === "folder")
                        initial.folder = holder.folder
                    setSource(Qt.resolvedUrl("routes/" + route), initial)
                } else
                    sourceComponent = holder.pageName === "empty" ? emptyPage
                        : holder.pageName === "home" ? homePage
                        : sectionPage
            }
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
        id: sectionPage
        SectionPage {
            objectName: "sectionPage"
            view: router.view
        }
    }
}
