import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Home

// The home screen: the day at a glance. The page changes nothing itself; the window's callbacks
// open, record and ask.
Item {
    id: page

    // What the window's Home, End and page keys move.
    readonly property Flickable scroller: scroller.flickable

    property alias store: home.store
    property alias calendar: home.calendar
    property alias profile: home.profile
    property alias recorder: home.recorder
    // The window's call joiner: join(url, autoRecord, record, openNote).
    property var callJoiner: null
    readonly property HomeViewModel model: home

    signal openMeetingRequested(string meetingID)
    signal openMemoryRequested(string meetingID, string file, int line)
    signal askRequested(string question)
    signal recordRequested(string title, string eventID, string meetingURL)
    signal showActionsRequested()
    // "Entra" on a host without a call joiner.
    signal joinRequested(string eventID)

    function join(eventID) {
        if (!page.callJoiner) {
            page.joinRequested(eventID)
            return
        }
        page.callJoiner.join(home.eventLink(eventID), home.autoRecordEnabled(), () => home.record(eventID),
                             () => home.openNote(eventID))
    }

    HomeViewModel {
        id: home
        onOpenRequested: id => page.openMeetingRequested(id)
        onOpenMemoryRequested: (id, file, line) => page.openMemoryRequested(id, file, line)
        onAskRequested: question => page.askRequested(question)
        onRecordRequested: (title, id, url) => page.recordRequested(title, id, url)
        onShowActionsRequested: page.showActionsRequested()
        onBriefRequested: id => {
            brief.eventID = id
            brief.open()
        }
    }

    // The notes are looked at again from disk: over a large library while the page is made, on
    // threads of its own beside the first frame; over a small one, on this thread, once the page
    // shows what the store holds.
    Component.onCompleted: home.lookAhead()
    FirstFrame {
        onDrawn: home.appeared()
    }

    ThemedScrollView {
        id: scroller
        anchors.fill: parent

        Column {
            x: 30
            y: 32
            width: Math.min(scroller.contentWidth - 60, 880)
            bottomPadding: 32
            spacing: 24

            HomeGreeting { width: parent.width; model: home }
            HomeMemoryLine { width: parent.width; model: home }
            HomeAskBar { width: parent.width; model: home }
            HomeBanner {
                width: parent.width
                visible: home.bannerText.length > 0
                text: home.bannerText
            }
            HomeComingUp {
                width: parent.width
                model: home
                onJoin: id => page.join(id)
            }
            HomeToday {
                width: parent.width
                visible: home.todayRows.count > 0
                model: home
            }
            HomeSectionTitle { text: qsTr("Registrazioni recenti") }
            HomeRecent { width: parent.width; model: home }
        }
    }

    BriefView {
        id: brief
        store: page.store
        calendar: page.calendar
        onUsed: id => page.openMeetingRequested(id)
    }
}
