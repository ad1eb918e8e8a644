import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Settings

// The storage page: where the notes are and what to know about that folder, the switch that
// keeps the mixed audio, the export of every note, the audio space and the settings backup.
Column {
    id: page

    required property SettingsViewModel settings
    readonly property StorageSectionModel model: settings.storage

    spacing: 10

    SettingsHeading {
        text: qsTr("Dove sono le tue note")
    }
    TextEdit {
        objectName: "storagePath"
        width: page.width
        text: page.settings.storagePath
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
        height: Math.min(implicitHeight, 2 * Math.ceil(font.pixelSize * 1.4))
        clip: true
    }
    CloudFolderCard {
        visible: page.model.showsCloudCard
        settings: page.settings
        service: page.model.cloudService
    }
    Row {
        objectName: "migratedNotice"
        visible: page.model.showsMigratedNotice
        width: page.width
        spacing: 6

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: Icons.name("checkmark.circle.fill")
            color: "#34c759"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: page.width - 20 - 6 - showOld.width - 6
            text: qsTr("Le note sono nella cartella di Norvane. La vecchia cartella è ancora al suo posto, piena: cancellala quando ti fidi.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
        }
        SettingsLink {
            id: showOld
            objectName: "showOldFolder"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Mostra")
            pixelSize: Fonts.caption
            onActivated: page.model.revealMigratedFrom()
        }
    }
    SettingsNote {
        text: qsTr("Norvane gestisce da sé questa cartella. Le tue note restano file Markdown leggibili con qualsiasi editor: puoi portarle via quando vuoi con «Esporta tutte le note».")
    }
    SettingsDivider {}
    SettingsCard {
        width: page.width

        ToggleRow {
            objectName: "keepAudioToggle"
            title: qsTr("Conserva l'audio dopo la trascrizione")
            note: qsTr("Le tracce grezze (microfono + audio di sistema) vengono comunque sempre eliminate dopo il mix; resta solo l'audio mixato, leggero. Disattiva questa opzione per rimuovere anche quello: risparmi spazio, ma perdi il lettore audio con i timestamp cliccabili — restano solo testo e note.")
            isOn: page.model.keepAudio
            onToggled: on => {
                page.model.keepAudio = on
                isOn = Qt.binding(() => page.model.keepAudio)
            }
        }
    }
    SoftButton {
        objectName: "exportAllNotesButton"
        enabled: !page.model.exporting
        text: qsTr("Esporta tutte le note…")
        onClicked: page.model.exportAllNotes()
    }
    // How many notes went where, or why some did not, under the button that started it.
    Text {
        objectName: "exportAllNotesResult"
        visible: text.length > 0
        width: page.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: Fonts.callout
        color: page.model.exportFailed ? ThemeManager.systemRed : ThemeManager.secondaryLabel
        text: page.model.exporting ? qsTr("Esportazione delle note in corso…") : page.model.exportResult
    }
    SettingsDivider {}
    AudioSpaceBlock {
        width: page.width
        model: page.settings.audio
    }
    SettingsDivider {}
    SettingsHeading {
        text: qsTr("Backup impostazioni")
    }
    SettingsNote {
        text: qsTr("Questo backup riguarda solo le impostazioni di QUESTO computer — tema, lingua, provider AI, app da ignorare — per ritrovarle su un computer nuovo. Le note, le azioni, le decisioni e le sintesi dei progetti vivono nei file delle registrazioni. Sul computer nuovo servono solo un server audio (PulseAudio o PipeWire) e, se li usi, i file dei calendari nella loro cartella. Se hai acceso la sincronizzazione, profilo e tema viaggiano già da soli fra i tuoi computer: questo backup serve per un computer che non sincronizza.")
    }
    Row {
        spacing: 8

        SoftButton {
            objectName: "exportPrefsButton"
            text: qsTr("Esporta impostazioni…")
            onClicked: page.settings.showExportPrefs = true
        }
        SoftButton {
            objectName: "importPrefsButton"
            text: qsTr("Importa impostazioni…")
            onClicked: if (page.model.importPrefs()) page.settings.showImportDone = true
        }
    }
}
