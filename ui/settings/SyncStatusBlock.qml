import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Settings

// Sync once set up: the two switches, the engine's state in three rows, the records the server
// holds damaged, a pass on demand and the way to a full resync.
Column {
    id: block

    required property SettingsViewModel settings
    required property SyncSectionModel model

    spacing: 14

    SettingsCheckBox {
        objectName: "syncToggle"
        text: qsTr("Sincronizza con %1").arg(block.model.serviceName)
        checked: block.model.enabledByUser
        onToggled: block.model.setSyncEnabled(!block.model.enabledByUser)
    }
    SettingsNote {
        text: qsTr("Quando viene disattivata su questo dispositivo, la sincronizzazione non viene disattivata sugli altri. Se vuoi interromperla del tutto, disattivala su ciascuno dei tuoi dispositivi.")
    }
    SettingsDivider {}
    Column {
        width: block.width
        spacing: 8

        SyncRow {
            objectName: "syncStateRow"
            label: qsTr("Stato")
            value: block.model.stateText
            tint: block.model.stateTint === SyncSectionModel.Tint.green ? "#34c759"
                : block.model.stateTint === SyncSectionModel.Tint.red ? ThemeManager.systemRed : ThemeManager.secondaryLabel
        }
        SyncRow {
            objectName: "lastSyncRow"
            label: qsTr("Ultima sincronizzazione")
            value: block.model.lastSyncText
        }
        SyncRow {
            objectName: "pendingRow"
            label: qsTr("Elementi in attesa")
            value: block.model.pendingText
        }
    }
    SettingsNote {
        text: qsTr("Note, trascrizioni, azioni, progetti e persone passano attraverso %1, che controlli tu: mai dai nostri server, e noi non possiamo vederli.").arg(block.model.serviceName)
    }
    SettingsDivider {}
    SettingsCheckBox {
        objectName: "audioSyncToggle"
        enabled: block.model.enabledByUser
        text: qsTr("Sincronizza anche l'audio")
        checked: block.model.syncsAudio
        onToggled: block.model.setAudioSync(!block.model.syncsAudio)
    }
    SettingsNote {
        text: qsTr("Le registrazioni diventano riascoltabili su tutti i tuoi computer — con i timestamp cliccabili — e non spariscono se il computer che le ha registrate si rompe. Sale una copia compressa: circa 14 MB per ogni ora di incontro, nello spazio che hai presso %1. L'audio non compresso resta sul computer che ha registrato.").arg(block.model.serviceName)
    }
    Row {
        objectName: "backfillRow"
        visible: block.model.syncsAudio && block.model.backfilling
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
    SyncDamagedList {
        objectName: "syncDamaged"
        visible: block.model.damaged.count > 0
        width: block.width
        model: block.model
    }
    Rectangle {
        objectName: "syncFailure"
        visible: block.model.failed && block.model.damaged.count === 0
        width: block.width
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
                width: block.width - 20 - 20
                text: block.model.failureMessage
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
            enabled: block.model.buttonsEnabled
            text: qsTr("Sincronizza adesso")
            onClicked: block.model.syncNow()
        }
        SoftButton {
            objectName: "resyncButton"
            enabled: block.model.buttonsEnabled
            text: qsTr("Risincronizza da capo…")
            onClicked: block.settings.showResyncAlert = true
        }
    }
    SettingsNote {
        text: qsTr("Se questo computer sembra fermo — le modifiche degli altri dispositivi non arrivano più — «Risincronizza da capo» gli fa dimenticare quello che credeva di sapere e riscaricare tutto. Le tue note non vengono toccate.")
    }
}
