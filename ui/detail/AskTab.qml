import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The questions tab: a chat about this meeting, kept in "chat.json". The introduction and
// "Pulisci", the conversation in its card, the last failure and the question bar.
ColumnLayout {
    id: root

    required property MeetingDetailViewModel model
    readonly property QuestionsTab questions: model.questions
    // The meeting holds no recording yet: the texts speak of preparing it.
    readonly property bool preparing: !model.hasRecording

    spacing: 18

    RowLayout {
        Layout.fillWidth: true
        Text {
            Layout.fillWidth: true
            text: root.preparing
                  ? qsTr("Fai domande su questo incontro: l'AI risponde da quello che sappiamo già — i tuoi appunti, gli allegati, le riunioni precedenti e il progetto — e ti aiuta a prepararlo.")
                  : qsTr("Fai domande sull'incontro: l'AI risponde dalla trascrizione (e dalle note) e ricorda la conversazione, così puoi fare follow-up.")
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
        SoftButton {
            objectName: "clearChatButton"
            visible: root.questions.chatModel.count > 0
            text: qsTr("Pulisci")
            onClicked: root.questions.clear()
        }
    }

    AskConversation {
        id: conversation
        Layout.fillWidth: true
        Layout.fillHeight: true
        model: root.model
        preparing: root.preparing
    }

    // Under the conversation, beside the field: the failure and its retry stay in view.
    AIFailureLine {
        objectName: "chatError"
        Layout.fillWidth: true
        text: root.questions.error
        remedy: root.questions.errorRemedy
        onRetry: {
            conversation.scrolledUp = false
            root.questions.retry()
        }
    }

    AskInputBar {
        objectName: "askInputBar"
        Layout.fillWidth: true
        text: root.questions.question
        onEdited: text => root.questions.question = text
        placeholder: qsTr("Scrivi una domanda…")
        enabled: root.model.apiKeyConfigured
        busy: root.questions.asking
        cancellable: true
        onCancel: root.questions.cancel()
        // A question of the user's own brings the view back to the end.
        onSend: {
            conversation.scrolledUp = false
            root.questions.ask()
        }
    }
}
