import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Settings

// Where dated actions go as reminders, and that list's access.
Column {
    id: block

    required property CalendarSectionModel model
    readonly property color green: ThemeManager.dark ? "#30D158" : "#34C759"

    spacing: 10

    SettingsHeading {
        text: qsTr("Promemoria")
    }
    SettingsNote {
        text: qsTr("Le azioni con una scadenza (vista «Azioni») diventano promemoria nell'elenco %1, che todoman mostra e vdirsyncer può sincronizzare con il tuo server CalDAV.").arg(block.model.remindersFolder)
    }

    Row {
        objectName: "remindersGranted"
        visible: block.model.remindersState === "granted"
        spacing: 6

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: Icons.name("checkmark.circle.fill")
            color: block.green
        }
        Text {
            text: qsTr("Elenco dei promemoria pronto")
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: block.green
        }
    }

    Column {
        visible: block.model.remindersState === "denied"
        width: block.width
        spacing: 10

        SettingsNote {
            text: qsTr("Norvane non riesce a scrivere nell'elenco dei promemoria. Controlla che la sua cartella si possa scrivere.")
        }
        SoftButton {
            objectName: "openRemindersSettings"
            text: qsTr("Apri le impostazioni del sistema")
            onClicked: block.model.openRemindersSettings()
        }
    }

    SoftButton {
        objectName: "requestReminders"
        visible: block.model.remindersState === "notDetermined"
        prominent: true
        text: qsTr("Usa l'elenco dei promemoria")
        onClicked: block.model.requestReminders()
    }
}
