import QtQuick
import Norvane.Theme
import Norvane.Settings

// Transcription and this computer: live transcription, speakers, the transcription language,
// starting at login and automatic updates.
Column {
    id: cards

    required property RecordingSectionModel model
    readonly property var recorder: model.recorder

    spacing: 10

    SettingsGroupTitle {
        topPadding: 12
        text: qsTr("Trascrizione")
    }
    SettingsCard {
        width: cards.width

        // Offered only where a system speech engine is installed: without one there is nothing live to show.
        ToggleRow {
            objectName: "liveTranscriptionToggle"
            visible: cards.recorder ? cards.recorder.liveTranscriptionAvailable : false
            title: qsTr("Mostra la trascrizione in tempo reale durante la registrazione")
            note: qsTr("Anteprima dal vivo di ciò che viene detto, in locale con il riconoscimento vocale del sistema, quando ce n'è uno installato. Consuma un po' di CPU, perciò è disattivata di default: attivala solo se ti serve. La trascrizione definitiva resta comunque quella accurata che Norvane fa a fine call.")
            isOn: cards.recorder ? cards.recorder.liveTranscription : false
            onToggled: on => {
                cards.recorder.liveTranscription = on
                isOn = Qt.binding(() => cards.recorder ? cards.recorder.liveTranscription : false)
            }
        }
        RowDivider {
            visible: cards.recorder ? cards.recorder.liveTranscriptionAvailable : false
        }
        ToggleRow {
            objectName: "speakersToggle"
            title: qsTr("Distingui chi parla (Tu / Interlocutore)")
            note: qsTr("Nel player della trascrizione etichetta ogni turno con chi ha parlato, confrontando la tua voce (microfono) con l'audio dell'interlocutore. Funziona per le videochiamate registrate; per l'audio importato o registrato in presenza con un solo microfono non è disponibile.")
            isOn: cards.recorder ? cards.recorder.distinguishSpeakers : false
            onToggled: on => {
                cards.recorder.distinguishSpeakers = on
                isOn = Qt.binding(() => cards.recorder ? cards.recorder.distinguishSpeakers : false)
            }
        }
        RowDivider {}
        SettingRow {
            title: qsTr("Lingua di trascrizione")
            note: qsTr("Lingua dell'audio da trascrivere. «Automatica» segue la lingua dell'app; impostane un'altra se registri call in una lingua diversa. Vale dalla prossima registrazione.")

            SettingsPicker {
                objectName: "transcriptionLanguagePicker"
                width: 220
                accessibleLabel: qsTr("Lingua di trascrizione")
                options: cards.model.languageLabels.map((label, index) => ({ value: index, label: label }))
                selection: cards.model.languageIndex
                onChosen: value => cards.model.languageIndex = value
            }
        }
    }

    SettingsGroupTitle {
        topPadding: 12
        text: qsTr("Su questo computer")
    }
    SettingsCard {
        width: cards.width

        ToggleRow {
            objectName: "loginToggle"
            title: qsTr("Avvia Norvane all'accensione del computer")
            isOn: cards.model.loginOn
            // The switch shows what the desktop has afterwards, also when the change failed.
            onToggled: on => {
                cards.model.loginOn = on
                isOn = Qt.binding(() => cards.model.loginOn)
            }
        }
        // A build that does not update itself has no automatic update to switch.
        RowDivider {
            visible: cards.model.selfUpdating
        }
        ToggleRow {
            objectName: "autoUpdateToggle"
            visible: cards.model.selfUpdating
            title: qsTr("Aggiorna Norvane automaticamente")
            note: qsTr("Quando esce una nuova versione, Norvane la scarica in background e la installa quando esci (o subito, con «Riavvia e installa Norvane» nel menu dell'icona). Disattivalo se preferisci ricevere prima una richiesta di conferma.")
            isOn: cards.model.autoInstallUpdates
            onToggled: on => {
                cards.model.autoInstallUpdates = on
                isOn = Qt.binding(() => cards.model.autoInstallUpdates)
            }
        }
    }
}
