import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// A meeting without a transcript: the recording's tracks can be transcribed; without any
// audio there is nothing to do.
ColumnLayout {
    id: empty

    required property MeetingDetailViewModel model

    spacing: 12

    Text {
        objectName: "noTranscriptText"
        text: qsTr("Nessuna trascrizione.")
        font.pixelSize: Fonts.body
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.35)
    }
    SoftButton {
        objectName: "transcribeButton"
        visible: empty.model.recoverableAudio
        prominent: true
        enabled: empty.model.transcript.transcribeEnabled
        text: qsTr("Trascrivi l'audio")
        icon.name: empty.model.transcript.recovering ? "" : Icons.name("waveform")
        leftPadding: empty.model.transcript.recovering ? 28 : 12
        onClicked: empty.model.transcript.runTranscribe()
        BusyIndicator {
            objectName: "transcribeSpinner"
            anchors.left: parent.left
            anchors.leftMargin: 7
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            visible: empty.model.transcript.recovering
            running: visible
        }
    }
    Text {
        objectName: "noAudioText"
        visible: !empty.model.recoverableAudio && empty.model.transcript.showsNoAudioText
        text: qsTr("Senza audio non c'è nulla da trascrivere.")
        font.pixelSize: Fonts.body
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.35)
    }
}
