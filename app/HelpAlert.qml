import QtQuick
import Norvane.Theme
import Norvane.App

// The help of a build without an online guide: what there is instead, shown on the help
// command and its key, so that they never do nothing.
ThemedDialog {
    id: alert

    objectName: "helpAlert"
    width: 400
    title: qsTr("Aiuto di Norvane")

    Connections {
        target: AppCommands
        function onHelpRequested() { alert.open() }
    }

    contentItem: Text {
        objectName: "helpMessage"
        text: qsTr("Questa versione non ha una guida in linea. I tasti: Ctrl+N avvia o ferma la registrazione, Ctrl+F cerca nelle note, Ctrl+, apre le impostazioni, Ctrl+Q chiude Norvane. Per un problema: Impostazioni ▸ Informazioni ▸ «Segnala un problema».")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 12

        SoftButton {
            objectName: "helpAlertOk"
            prominent: true
            text: qsTr("OK")
            onClicked: alert.close()
        }
    }
}
