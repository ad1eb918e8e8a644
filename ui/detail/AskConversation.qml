import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Detail

// The conversation's card: one lazy list, the introduction as its header, one row a pair; a
// long conversation makes the pairs in view. It goes to the end of the conversation on each
// new pair and each new last answer, never on first show (the model tells only of changes),
// unless the user scrolled up; once it follows, an answer that grows as it is laid out keeps
// its end in view.
Rectangle {
    id: card

    required property MeetingDetailViewModel model
    required property bool preparing
    // The user moved up and away from the end: new answers leave the view where it is.
    property bool scrolledUp: false
    property bool following: false

    objectName: "askCard"
    radius: 16
    color: ThemeManager.card
    border.width: 1
    border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
    clip: true

    function atEnd() {
        return conversation.contentY + conversation.height
               >= conversation.originY + conversation.contentHeight + conversation.bottomMargin - 2
    }
    // The end, its margin included, as the wheel reaches it: the last rows are made first.
    function toEnd() {
        conversation.positionViewAtEnd()
        const end = conversation.originY + conversation.contentHeight + conversation.bottomMargin - conversation.height
        conversation.contentY = Math.max(conversation.contentY, end)
    }
    // To the end with a short glide; a glide already under way ends there by itself.
    function followEnd() {
        if (card.scrolledUp || scrolling.running)
            return
        const from = conversation.contentY
        card.toEnd()
        const to = conversation.contentY
        conversation.contentY = from
        if (Math.abs(to - from) < 1)
            return
        scrolling.to = to
        scrolling.start()
    }
    // The rows the glide passed made the list's height known better: the end moved, so the view
    // goes there at once.
    function pinEnd() {
        if (card.following && !card.scrolledUp && !scrolling.running && !card.atEnd())
            card.toEnd()
    }

    ListView {
        id: conversation
        objectName: "askConversation"
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        anchors.fill: parent
        anchors.margins: 1
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        topMargin: 28
        bottomMargin: 28
        spacing: 18
        // Rows are made as they come into view, never ahead in the background: a row still
        // being made when "Pulisci" empties the list was cancelled at an index that no longer
        // existed, and Qt warned of it.
        cacheBuffer: 0
        model: card.model.apiKeyConfigured ? card.model.questions.chatModel : null

        header: Column {
            x: 28
            width: conversation.width - 56

            AIKeyNeeded {
                objectName: "askNoKey"
                width: parent.width
                visible: !card.model.apiKeyConfigured
                text: qsTr("Aggiungi la chiave API (⚙️) per usare «Chiedi».")
            }
            Text {
                objectName: "askExamples"
                width: parent.width
                visible: card.model.apiKeyConfigured && card.model.questions.chatModel.count === 0
                text: card.preparing
                      ? qsTr("Esempi: «Cosa devo chiedere?», «Cos'è rimasto in sospeso dall'ultima volta?», «Cosa dice l'allegato sul prezzo?».")
                      : qsTr("Esempi: «Quali sono le azioni da fare e di chi?», «Cosa è stato deciso sul prezzo?», «Riassumi in 3 punti».")
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.body
                color: Qt.rgba(ThemeManager.secondaryLabel.r, ThemeManager.secondaryLabel.g, ThemeManager.secondaryLabel.b, 0.7)
            }
        }

        delegate: AskPair {
            x: 28
            width: conversation.width - 56
            page: card.model
        }

        onContentHeightChanged: if (card.following) Qt.callLater(card.pinEnd)
    }
    DesktopWheel {
        flickable: conversation
        // Up and away from the end, the view stays where the user put it; back at the end, it
        // follows the newest answer again.
        onScrolled: {
            card.scrolledUp = !card.atEnd()
            scrolling.stop()
        }
    }
    ThemedScrollBar {
        flickable: conversation
    }

    NumberAnimation {
        id: scrolling
        target: conversation
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
        onFinished: card.pinEnd()
    }
    Connections {
        target: card.model.questions.chatModel
        function onScrollRequested() {
            if (card.scrolledUp)
                return
            card.following = true
            // After the delegates have taken their new heights.
            Qt.callLater(card.followEnd)
        }
    }
}
