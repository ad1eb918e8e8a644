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
            visible: root.model.chatModel.count > 0
            text: qsTr("Pulisci")
            onClicked: root.model.clearChat()
        }
    }

    NoteCard {
        id: card
        objectName: "askCard"
        Layout.fillWidth: true
        Layout.fillHeight: true

        AIKeyNeeded {
            objectName: "askNoKey"
            width: parent.width
            visible: !root.model.apiKeyConfigured
            text: qsTr("Aggiungi la chiave API (⚙️) per usare «Chiedi».")
        }
        Text {
            objectName: "askExamples"
            width: parent.width
            visible: root.model.apiKeyConfigured && root.model.chatModel.count === 0
            text: root.preparing
                  ? qsTr("Esempi: «Cosa devo chiedere?», «Cos'è rimasto in sospeso dall'ultima volta?», «Cosa dice l'allegato sul prezzo?».")
                  : qsTr("Esempi: «Quali sono le azioni da fare e di chi?», «Cosa è stato deciso sul prezzo?», «Riassumi in 3 punti».")
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.body
            color: Qt.rgba(ThemeManager.secondaryLabel.r, ThemeManager.secondaryLabel.g, ThemeManager.secondaryLabel.b, 0.7)
        }
        Column {
            objectName: "askConversation"
            width: parent.width
            visible: root.model.apiKeyConfigured && root.model.chatModel.count > 0
            spacing: 18

            Repeater {
                model: root.model.chatModel
                delegate: AskPair {
                    width: parent ? parent.width : 0
                    page: root.model
                }
            }
            // "askScrollBottom": what the conversation scrolls to.
            Item {
                id: bottom
                objectName: "askScrollBottom"
                width: 1
                height: 1
            }
        }
    }

    // To the end of the conversation on each new pair and each new last answer, never on
    // first show (the model tells only of changes).
    NumberAnimation {
        id: scrolling
        target: card.flickable
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
    }
    Connections {
        target: root.model.chatModel
        function onScrollRequested() {
            // After the delegates have taken their new heights.
            Qt.callLater(() => {
                const flick = card.flickable
                if (!flick)
                    return
                scrolling.stop()
                scrolling.to = Math.max(0, flick.contentHeight - flick.height)
                scrolling.start()
            })
        }
    }

    // Under the conversation, beside the field: the failure and its retry stay in view.
    AIFailureLine {
        objectName: "chatError"
        Layout.fillWidth: true
        text: root.model.chatError
        remedy: root.model.chatErrorRemedy
        onRetry: root.model.retryAsk()
    }

    AskInputBar {
        objectName: "askInputBar"
        Layout.fillWidth: true
        text: root.model.chatQuestion
        onEdited: text => root.model.chatQuestion = text
        placeholder: qsTr("Scrivi una domanda…")
        enabled: root.model.apiKeyConfigured
        busy: root.model.asking
        cancellable: true
        onCancel: root.model.cancelAsk()
        onSend: root.model.askQuestion()
    }
}
