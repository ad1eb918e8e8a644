import QtQuick
import Norvane.Theme
import Norvane.Window

// "Registrazione interrotta trovata": complete the recordings left unfinished, or never offer
// them again ("Ignora", also by Escape).
AlertFrame {
    id: alert

    objectName: "interruptedAlert"
    presentation: "interrupted"
    title: qsTr("Registrazione interrotta trovata")
    message: qsTr("Una registrazione precedente non è stata completata (forse l'app si è chiusa). Vuoi completarla generando trascrizione e note dall'audio già salvato?")

    SoftButton {
        objectName: "completeButton"
        prominent: true
        text: qsTr("Completa")
        onClicked: alert.view.sheets.completeInterrupted()
    }
    SoftButton {
        objectName: "ignoreButton"
        text: qsTr("Ignora")
        onClicked: alert.close()
    }
}
