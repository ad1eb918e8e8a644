import QtQuick
import Norvane.Theme
import Norvane.Settings

// Why the system keeps asking for access to the synced folder, and the way to the pane that
// grants it once.
Rectangle {
    id: box

    required property StorageSectionModel model

    objectName: "fullDiskAccessBox"
    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight + 22
    radius: 10
    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.08)

    Column {
        id: column
        x: 10
        y: 12
        width: box.width - 20
        spacing: 6

        Text {
            width: column.width
            text: qsTr("Il sistema chiede ogni volta l'accesso alla cartella sincronizzata?")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.caption
            font.weight: Font.DemiBold
            color: ThemeManager.ink
        }
        SettingsNote {
            text: qsTr("È una richiesta di sistema, non dell'app: il sistema la mostra a ogni avvio quando un'app accede alla cartella sincronizzata. Concedi a Norvane l'Accesso completo al disco una volta sola e non te lo chiederà più.")
        }
        SettingsNote {
            text: qsTr("Norvane non è ancora nell'elenco: è normale. Apri il pannello, premi il pulsante + in basso, scegli Norvane dalle applicazioni e attiva l'interruttore.")
        }
        SoftButton {
            objectName: "fullDiskAccessButton"
            text: qsTr("Apri Accesso completo al disco…")
            onClicked: box.model.openFullDiskAccess()
        }
    }
}
