import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// A recording whose transcription failed or never ran: why, and a new try. Nothing here deletes
// the meeting, since the audio is all there is of it.
NotePanel {
    id: panel

    required property MeetingDetailViewModel model

    objectName: "transcriptionFailedPanel"
    symbol: "exclamationmark.triangle"
    symbolColor: "#ff9500"
    title: qsTr("Trascrizione non riuscita")
    message: model.transcriptionFailureText

    RowLayout {
        spacing: 10
        visible: panel.model.recoverableAudio
        Button {
            objectName: "transcribeAgainButton"
            highlighted: true
            enabled: panel.model.mayTranscribeAgain
            icon.width: 16
            icon.height: 16
            icon.name: Icons.name("waveform")
            text: qsTr("Trascrivi l'audio")
            onClicked: panel.model.transcribeAgain()
        }
    }
}
