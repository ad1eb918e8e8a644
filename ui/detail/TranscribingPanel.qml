import QtQuick
import Norvane.Detail

// While this meeting's recording is being transcribed: the notes come once it is ready.
NotePanel {
    objectName: "transcribingPanel"
    busy: true
    title: qsTr("Sto trascrivendo l'audio.")
    message: qsTr("Le note compariranno appena la trascrizione è pronta. Su registrazioni lunghe può richiedere qualche minuto — puoi continuare a usare Norvane, la trascrizione prosegue in background.")
}
