import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes
import Norvane.Detail

// The recording's player and the transcript as plain text; without one, why there is none.
// The player serves the moments asked for on the AI-note tab.
ScrollView {
    id: root

    required property MeetingDetailViewModel model

    AudioPlayerController {
        id: player
        meetingID: root.model.meetingID
        Component.onCompleted: if (root.model.audioPath.length > 0) load(root.model.audioPath)
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 10

        PlayerBar {
            objectName: "playerBar"
            Layout.fillWidth: true
            visible: root.model.audioPath.length > 0
            player: player
        }

        Text {
            objectName: "transcriptText"
            Layout.fillWidth: true
            visible: root.model.shownTranscript.length > 0
            text: root.model.shownTranscript
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: [12.6, 14, 17.08, 21][ThemeManager.textSize]
            color: ThemeManager.ink
        }
        Text {
            visible: root.model.shownTranscript.length === 0
            text: qsTr("Nessuna trascrizione.")
            font.pixelSize: Fonts.body
            color: ThemeManager.secondaryLabel
        }
        Text {
            visible: root.model.shownTranscript.length === 0 && !root.model.recoverableAudio
            text: qsTr("Senza audio non c'è nulla da trascrivere.")
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
        }
    }
}
