import QtQuick
import Norvane.Detail

// A meeting page brought to one state of its AI work: a tab, then a question, a follow-up or a
// self-review started. The screens' AI answers from loopback: texts holding "attesa" wait,
// texts holding "errore" fail.
MeetingDetailView {
    id: gallery

    property string meeting
    // "ask", "ask-pending", "ask-error", "prepare", "ai", "followup", "followup-busy", "debrief"
    property string action

    meetingID: meeting
    // A joiner that opens nothing: the screens never leave the machine.
    callJoiner: QtObject {
        function join(url, autoRecord, record, openNote) {}
    }

    Component.onCompleted: Qt.callLater(() => {
        const m = gallery.model
        switch (gallery.action) {
        case "ask":
            m.tab = 3
            break
        case "ask-pending":
            m.tab = 3
            m.questions.question = "Cosa resta in attesa dal fornitore?"
            m.questions.ask()
            break
        case "ask-error":
            m.tab = 3
            m.questions.question = "Un errore?"
            m.questions.ask()
            break
        case "ai":
            m.tab = 1
            break
        case "followup":
            m.tab = 1
            m.ai.runFollowUp(0, m.drafts.aiNotesDraft, m.shownTranscript)
            break
        case "followup-busy":
            m.tab = 1
            m.ai.runFollowUp(0, m.drafts.aiNotesDraft, m.shownTranscript)
            followUpShown.enabled = true
            break
        case "debrief":
            m.ai.runDebrief()
            break
        }
    })

    // Once the result is on show, a second kind still in its wait.
    Connections {
        id: followUpShown
        enabled: false
        target: gallery.model.ai
        function onFollowupChanged() {
            if (gallery.model.ai.hasFollowup && gallery.model.ai.followupBusy < 0) {
                followUpShown.enabled = false
                gallery.model.ai.runFollowUp(1, "attesa", "")
            }
        }
    }
}
