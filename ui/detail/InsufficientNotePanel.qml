import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// A recording with too little speech for a reliable note, and no note written.
NotePanel {
    id: panel

    required property MeetingDetailViewModel model

    objectName: "insufficientPanel"
    symbol: "exclamationmark.triangle"
    symbolColor: "#ff9500"
    title: qsTr("Registrazione troppo breve")
    message: qsTr("Questa registrazione contiene troppo poco parlato per creare una nota affidabile. Puoi controllare la trascrizione, generare comunque le note, oppure eliminare la nota.")

    RowLayout {
        spacing: 10
        Button {
            objectName: "checkTranscriptButton"
            icon.width: 16
            icon.height: 16
            icon.name: Icons.name("doc.text")
            text: qsTr("Controlla trascrizione")
            onClicked: panel.model.checkTranscript()
        }
        Button {
            objectName: "generateAnywayButton"
            visible: panel.model.offersGenerateAnyway
            highlighted: true
            icon.width: 16
            icon.height: 16
            icon.name: Icons.name("sparkles")
            text: qsTr("Genera comunque")
            onClicked: panel.model.regeneration.regenerateShown()
        }
        Button {
            objectName: "trashButton"
            icon.width: 16
            icon.height: 16
            icon.name: Icons.name("trash")
            text: qsTr("Elimina")
            palette.buttonText: ThemeManager.systemRed
            onClicked: panel.model.trashMeeting()
        }
    }
}
