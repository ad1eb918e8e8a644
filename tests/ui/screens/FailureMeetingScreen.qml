import QtQuick
import Norvane.Detail

// A meeting page where a request of its own has just failed, or is still waiting: the screens'
// provider answers by the mark in the request ("[429]", "[529]", "[drop]", "[hang]").
MeetingDetailView {
    id: screen

    property string meeting
    // "ai", "ask-429", "ask-hang", "followup-529", "debrief"
    property string action

    meetingID: meeting
    callJoiner: QtObject {
        function join(url, autoRecord, record, openNote) {}
    }

    // The tab is chosen before the page's first load builds the tab row, so that no pill is
    // drawn halfway through its fade.
    Binding {
        target: screen.model
        property: "tab"
        value: screen.action.startsWith("ask") ? 3 : 1
    }

    Component.onCompleted: {
        Qt.callLater(() => {
            const m = screen.model
            switch (screen.action) {
            case "ask-429":
                m.questions.question = "[429] Chi firma?"
                m.questions.ask()
                break
            case "ask-hang":
                m.questions.question = "[hang] Cosa resta aperto?"
                m.questions.ask()
                break
            case "followup-529":
                m.ai.runFollowUp(0, "[529] Le consegne", "")
                break
            case "debrief":
                m.ai.runDebrief()
                break
            }
        })
    }
}
