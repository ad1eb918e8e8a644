import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Maintenance

// The update sheet's content: it follows the updater's phase and calls its operations.
Column {
    id: view

    width: 400
    padding: 28
    spacing: 18

    readonly property real innerWidth: width - 2 * padding

    Text {
        objectName: "updateTitle"
        width: view.innerWidth
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("Aggiornamento Norvane ") + Updater.version
        textFormat: Text.PlainText
        color: ThemeManager.ink
        font.pixelSize: Fonts.title3
        font.weight: Font.Bold
    }

    Loader {
        width: view.innerWidth
        sourceComponent: {
            switch (Updater.phaseName) {
            case "downloading": return downloading
            case "readyToInstall": return ready
            case "manualFallback": return manual
            case "failed": return failed
            case "installing": return installing
            default: return null
            }
        }
    }

    Component {
        id: downloading
        Column {
            spacing: 18
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                ProgressBar {
                    objectName: "updateProgress"
                    width: 300
                    from: 0
                    to: 1
                    value: Updater.fraction
                }
                Text {
                    objectName: "updatePercent"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Scaricamento…") + " " + Updater.percent + "%"
                    color: ThemeManager.secondaryLabel
                    font.pixelSize: Fonts.callout
                }
            }
            SoftButton {
                objectName: "updateCancel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Annulla")
                onClicked: Updater.cancel()
            }
        }
    }

    Component {
        id: ready
        UpdatePhaseBox {
            symbol: "arrow.down.circle.fill"
            symbolColor: ThemeManager.accent
            headline: qsTr("Aggiornamento pronto")
            detail: qsTr("Puoi installarlo ora (Norvane si riavvia) oppure più tardi: si applica da solo quando chiudi l'app. Non interrompe mai il tuo lavoro.")
            firstButton: qsTr("Più tardi")
            secondButton: qsTr("Riavvia e installa ora")
            onFirst: Updater.dismissSheet()
            onSecond: Updater.installAndRelaunch()
        }
    }

    Component {
        id: manual
        UpdatePhaseBox {
            symbol: "checkmark.circle.fill"
            symbolColor: Qt.rgba(0.2, 0.7, 0.35, 1)
            headline: qsTr("Download completato.")
            detail: qsTr("Apri il pacchetto scaricato ed estrai Norvane nella cartella dell'installazione, sostituendo la versione precedente.")
            firstButton: qsTr("Chiudi")
            secondButton: qsTr("Apri installazione")
            onFirst: Updater.returnToIdle()
            onSecond: {
                Updater.openDownloaded()
                Updater.returnToIdle()
            }
        }
    }

    Component {
        id: failed
        UpdatePhaseBox {
            symbol: "exclamationmark.triangle.fill"
            symbolSize: 30
            symbolColor: Qt.rgba(0.95, 0.55, 0.1, 1)
            headline: qsTr("Download non riuscito")
            detail: Updater.message
            firstButton: qsTr("Chiudi")
            onFirst: Updater.returnToIdle()
        }
    }

    Component {
        id: installing
        Column {
            spacing: 18
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: true
                width: 40
                height: 40
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Installazione in corso…\nNorvane si riavvierà tra pochi secondi.")
                color: ThemeManager.secondaryLabel
                font.pixelSize: Fonts.callout
                wrapMode: Text.Wrap
            }
        }
    }
}
