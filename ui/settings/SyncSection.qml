import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Settings

// The sync page: the two switches, the engine's state in three rows, a pass on demand and the
// way to a full resync; first the cloud-folder card when another service holds the notes.
Column {
    id: page

    required property SettingsViewModel settings
    readonly property SyncSectionModel model: settings.syncPage

    spacing: 14

    CloudFolderCard {
        visible: page.settings.storage.cloudService !== ""
        settings: page.settings
        service: page.settings.storage.cloudService
    }
    SettingsCheckBox {
        objectName: "syncToggle"
        text: qsTr("Sincronizza con %1").arg(page.model.serviceName)
        checked: page.model.enabledByUser
        onToggled: page.model.setSyncEnabled(!page.model.enabledByUser)
    }
    SettingsNote {
        text: qsTr("Quando viene disattivata su questo dispositivo, la sincronizzazione non viene disattivata sugli altri. Se vuoi interromperla del tutto, disattivala su ciascuno dei tuoi dispositivi.")
    }
    SettingsDivider {}
    Column {
        width: page.width
        spacing: 8

        SyncRow {
            objectName: "syncStateRow"
            label: qsTr("Stato")
            value: page.model.stateText
            tint: page.model.stateTint === SyncSectionModel.Tint.green ? "#34c759"
                : page.model.stateTint === SyncSectionModel.Tint.red ? ThemeManager.systemRed : ThemeManager.secondaryLabel
        }
        SyncRow {
            objectName: "lastSyncRow"
            label: qsTr("Ultima sincronizzazione")
            value: page.model.lastSyncText
        }
        SyncRow {
            objectName: "pendingRow"
            label: qsTr("Elementi in attesa")
            value: page.model.pendingText
        }
    }
    SettingsNote {
        text: qsTr("Note, trascrizioni, azioni, progetti e persone passano attraverso %1, che controlli tu: mai dai nostri server, e noi non possiamo vederli.").arg(page.model.serviceName)
    }
    SettingsDivider {}
    SettingsCheckBox {
        objectName: "audioSyncToggle"
        enabled: page.model.enabledByUser
        text: qsTr("Sincronizza anche l'audio")
        checked: page.model.syncsAudio
        onToggled: page.model.setAudioSync(!page.model.syncsAudio)
    }
    SettingsNote {
        text: qsTr("Le registrazioni diventano riascoltabili su tutti i tuoi computer — con i timestamp cliccabili — e non spariscono se il computer che le ha registrate si rompe. Sale una copia compressa: circa 14 MB per ogni ora di incontro, nello spazio che hai presso %1. L'audio non compresso resta sul computer che ha registrato.").arg(page.model.serviceName)
    }
    Row {
        objectName: "backfillRow"
        visible: page.model.syncsAudio && page.model.backfilling
        spacing: 8

        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            running: parent.visible
            width: 16
            height: 16
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Preparo le registrazioni già fatte…")
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
    }
    Rectangle {
        objectName: "syncFailure"
        visible: page.model.failed
        width: page.width
        height: failure.implicitHeight + 20
        radius: 10
        color: Qt.rgba(ThemeManager.systemRed.r, ThemeManager.systemRed.g, ThemeManager.systemRed.b, 0.08)

        Row {
            x: 10
            y: 10
            spacing: 6
            IconImage {
                width: 14
                height: 14
                name: Icons.name("exclamationmark.triangle.fill")
                color: ThemeManager.systemRed
            }
            Text {
                id: failure
                width: page.width - 20 - 20
                text: page.model.failureMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.callout
                color: ThemeManager.systemRed
            }
        }
    }
    Row {
        spacing: 8

        SoftButton {
            objectName: "syncNowButton"
            enabled: page.model.buttonsEnabled
            text: qsTr("Sincronizza adesso")
            onClicked: page.model.syncNow()
        }
        SoftButton {
            objectName: "resyncButton"
            enabled: page.model.buttonsEnabled
            text: qsTr("Risincronizza da capo…")
            onClicked: page.settings.showResyncAlert = true
        }
    }
    SettingsNote {
        text: qsTr("Se questo computer sembra fermo — le modifiche degli altri dispositivi non arrivano più — «Risincronizza da capo» gli fa dimenticare quello che credeva di sapere e riscaricare tutto. Le tue note non vengono toccate.")
    }
}
