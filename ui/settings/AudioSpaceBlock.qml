import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Settings

// The space the meeting folders take, and the two ways to free it: compressing the recordings
// older than 90 days, or moving their audio to the Trash. It counts when it comes into view.
Column {
    id: block

    required property AudioSpaceModel model

    objectName: "audioSpaceBlock"
    spacing: 10

    Component.onCompleted: block.model.load()

    SettingsHeading {
        text: qsTr("Spazio occupato")
    }
    Row {
        objectName: "audioCounting"
        visible: !block.model.counted
        spacing: 8

        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            running: parent.visible
            width: 16
            height: 16
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Conto…")
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
    }
    Row {
        objectName: "audioFigures"
        visible: block.model.counted
        spacing: 18

        SpaceFigure {
            objectName: "archiveFigure"
            size: block.model.archiveText
            caption: qsTr("Archivio")
            strong: true
        }
        SpaceFigure {
            objectName: "recordingsFigure"
            size: block.model.recordingsText
            caption: qsTr("Registrazioni")
        }
        SpaceFigure {
            objectName: "notesFigure"
            size: block.model.notesText
            caption: qsTr("Note e testi")
        }
    }
    SettingsNote {
        objectName: "compressibleText"
        visible: block.model.offersCompression
        text: block.model.compressibleText
    }
    Row {
        visible: block.model.offersCompression
        spacing: 8

        SoftButton {
            objectName: "compressButton"
            prominent: true
            enabled: !block.model.working
            text: block.model.working ? qsTr("Comprimo…") : qsTr("Comprimi le registrazioni vecchie")
            onClicked: block.model.compressOldAudio()
        }
        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            visible: block.model.working
            running: visible
            width: 16
            height: 16
        }
    }
    SettingsNote {
        objectName: "lightestNote"
        visible: block.model.showsLightestNote
        text: qsTr("Le registrazioni sono già nella forma più leggera. Per liberare altro spazio puoi eliminare l'audio degli incontri vecchi: note e trascrizioni restano.")
    }
    SettingsLink {
        objectName: "deleteAudioLink"
        visible: block.model.offersDeletion
        enabled: !block.model.working
        opacity: enabled ? 1 : 0.45
        text: qsTr("Elimina l'audio più vecchio di 90 giorni…")
        tint: ThemeManager.systemRed
        onActivated: if (enabled) block.model.showDeleteAudio = true
    }
    Row {
        objectName: "audioMessage"
        visible: block.model.message !== ""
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
            text: block.model.message
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: "#34c759"
        }
    }

    SettingsAlert {
        objectName: "deleteAudioAlert"
        wanted: block.model.showDeleteAudio
        title: qsTr("Eliminare l'audio degli incontri più vecchi di 90 giorni?")
        message: qsTr("I file audio finiscono nel Cestino. Note, trascrizioni e azioni restano intatte, ma non potrai più riascoltare quegli incontri né ri-trascriverli. L'audio già sincronizzato sugli altri tuoi computer non viene toccato.")
        actionText: qsTr("Elimina")
        onConfirmed: block.model.deleteOldAudio()
        onDismissed: block.model.showDeleteAudio = false
    }
}
