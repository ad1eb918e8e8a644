import QtQuick
import Norvane.Theme
import Norvane.Settings

// The four switches of automatic recording; asking first means nothing while automatic
// recording is off, so it is greyed then, its value kept. Each switch binds to the recorder
// again after a flip, so that it keeps following changes made elsewhere.
SettingsCard {
    id: card

    required property var recorder

    ToggleRow {
        objectName: "autoRecordToggle"
        title: qsTr("Registra automaticamente quando rilevo una call")
        note: qsTr("Con la registrazione automatica, l'app parte da sola quando inizia una videochiamata (anche Zoom, Meet, Teams). Tieni l'app aperta in background.")
        isOn: card.recorder ? card.recorder.autoRecordEnabled : false
        onToggled: on => {
            card.recorder.autoRecordEnabled = on
            isOn = Qt.binding(() => card.recorder ? card.recorder.autoRecordEnabled : false)
        }
    }
    RowDivider {}
    ToggleRow {
        objectName: "askBeforeToggle"
        enabled: card.recorder ? card.recorder.autoRecordEnabled : false
        opacity: enabled ? 1 : 0.5
        title: qsTr("Chiedi prima di registrare (notifica con conferma)")
        note: qsTr("Con \"Chiedi prima di registrare\" ricevi invece una notifica e decidi tu se registrare: utile per non registrare quando usi il microfono per altro (es. registri un video).")
        isOn: card.recorder ? card.recorder.askBeforeRecording : false
        onToggled: on => {
            card.recorder.askBeforeRecording = on
            isOn = Qt.binding(() => card.recorder ? card.recorder.askBeforeRecording : false)
        }
    }
    RowDivider {}
    ToggleRow {
        objectName: "preCallToggle"
        title: qsTr("Avvisami poco prima degli incontri in calendario")
        note: qsTr("Un paio di minuti prima di una videochiamata in calendario ricevi una notifica «Sta per iniziare» con Registra / Prepara nota. Funziona anche se ti unisci in muto (dove il rilevamento dal microfono non parte). Serve un calendario fra quelli che Norvane legge (file .ics o abbonamenti) e il servizio di notifiche del desktop.")
        isOn: card.recorder ? card.recorder.preCallReminder : false
        onToggled: on => {
            card.recorder.preCallReminder = on
            isOn = Qt.binding(() => card.recorder ? card.recorder.preCallReminder : false)
        }
    }
    RowDivider {}
    ToggleRow {
        objectName: "openNoteToggle"
        title: qsTr("A fine call apri la nota in primo piano")
        note: qsTr("Quando la registrazione finisce, Norvane passa in primo piano e apre la nota mentre la trascrive.")
        isOn: card.recorder ? card.recorder.openNoteAfterCall : false
        onToggled: on => {
            card.recorder.openNoteAfterCall = on
            isOn = Qt.binding(() => card.recorder ? card.recorder.openNoteAfterCall : false)
        }
    }
}
