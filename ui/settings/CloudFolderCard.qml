import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Settings

// The notes folder lies inside another sync service: why that clashes with Norvane's own sync,
// and the way to bring the notes into a local folder.
Rectangle {
    id: card

    required property SettingsViewModel settings
    property string service

    objectName: "cloudFolderCard"
    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight + 28
    radius: 10
    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.1)

    Column {
        id: column
        x: 12
        y: 14
        width: card.width - 24
        spacing: 8

        Row {
            spacing: 6
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                name: Icons.name("exclamationmark.icloud")
                color: ThemeManager.ink
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Le note stanno dentro %1").arg(card.service)
                textFormat: Text.PlainText
                font.pixelSize: Fonts.callout
                font.weight: Font.DemiBold
                color: ThemeManager.ink
            }
        }
        Text {
            width: column.width
            text: qsTr("%1 sincronizza già questi file fra i tuoi computer: quando la stessa nota cambia in due posti, tiene la più recente e butta l'altra. La sincronizzazione di Norvane invece <b>unisce</b> le modifiche, riga per riga — ma le due non possono lavorare sugli stessi file. Porta le note in una cartella locale: le ritrovi tutte, identiche.")
                .arg(card.settings.escaped(card.service))
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
        Text {
            width: column.width
            text: qsTr("Norvane <b>copia</b>: la cartella attuale resta dov'è, piena. Non viene cancellato niente.")
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
        SoftButton {
            objectName: "migrateButton"
            prominent: true
            enabled: card.settings.migrationAllowed
            text: qsTr("Porta le note in una cartella locale…")
            onClicked: card.settings.offerMigration()
        }
    }
}
