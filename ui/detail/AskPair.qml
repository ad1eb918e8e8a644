import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes
import Norvane.Detail

// One question of the conversation: the question, then "Sto pensando…" while it is pending,
// or the answer rendered with the button that saves it into the personal notes.
Column {
    id: pair

    required property MeetingDetailViewModel page
    required property int index
    required property string question
    required property string answer
    required property bool pending
    required property bool saved

    spacing: 4

    Text {
        width: pair.width
        text: pair.question
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.title3
        font.weight: Font.DemiBold
        color: ThemeManager.accent
    }

    Row {
        objectName: "thinkingRow"
        visible: pair.pending
        spacing: 8
        BusyIndicator {
            width: 16
            height: 16
            running: pair.pending
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: qsTr("Sto pensando…")
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MarkdownNotes {
        objectName: "answerView"
        width: pair.width
        visible: !pair.pending
        text: pair.answer
        selectable: true
        // The answer's times ("[0:09]") are chips that play the meeting there: without one
        // the renderer takes them out of the text and shows nothing.
        seekEnabled: true
        onSeekRequested: seconds => pair.page.playAt(seconds)
    }

    Item {
        width: 1
        height: 10
        visible: !pair.pending
    }
    SoftButton {
        objectName: "saveAnswerButton"
        visible: !pair.pending
        enabled: !pair.saved
        text: pair.saved ? qsTr("Salvato nelle tue note") : qsTr("Salva nelle mie note")
        icon.name: Icons.name(pair.saved ? "checkmark" : "square.and.arrow.down")
        font.pixelSize: Fonts.caption
        onClicked: pair.page.questions.saveAnswer(pair.index)
    }
}
