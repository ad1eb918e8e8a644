import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Settings

// Before sync is set up: the connection, the server's password and the passphrase, then the
// steps of `norvane --sync-setup`; what went wrong shows below, its statements selectable.
Column {
    id: form

    required property SyncSectionModel model
    // What was typed: a field shows its value again whenever it loses the focus.
    property string connection: model.connection
    property string password
    property string passphrase
    readonly property bool filled: connection.trim() !== "" && password !== "" && passphrase !== ""

    spacing: 8

    SettingsNote {
        text: qsTr("Le note passano da un database PostgreSQL che controlli tu: su un tuo server, un NAS o uno affittato. Serve un utente con la sua password e un database di cui è proprietario; ogni computer usa la stessa connessione e la stessa frase segreta.")
    }
    SettingsNote {
        caption: true
        text: qsTr("Connessione")
    }
    SettingsTextField {
        objectName: "syncConnectionField"
        width: form.width
        enabled: !form.model.settingUp
        value: form.connection
        placeholderText: "host=db.esempio.it port=5432 dbname=norvane user=io"
        onEdited: text => form.connection = text
    }
    SettingsNote {
        caption: true
        text: qsTr("Password del server")
    }
    SettingsTextField {
        objectName: "syncPasswordField"
        width: form.width
        enabled: !form.model.settingUp
        echoMode: TextInput.Password
        value: form.password
        onEdited: text => form.password = text
    }
    SettingsNote {
        caption: true
        text: qsTr("Frase segreta che cifra le note (la stessa su ogni computer, almeno 8 caratteri)")
    }
    SettingsTextField {
        objectName: "syncPassphraseField"
        width: form.width
        enabled: !form.model.settingUp
        echoMode: TextInput.Password
        value: form.passphrase
        onEdited: text => form.passphrase = text
        onAccepted: if (form.filled && !form.model.settingUp) setUpButton.clicked()
    }
    SettingsNote {
        caption: true
        text: qsTr("Senza la frase segreta le note sul server non si leggono, e non si può recuperare: conservala.")
    }
    Row {
        spacing: 8

        SoftButton {
            id: setUpButton
            objectName: "syncSetUpButton"
            prominent: true
            enabled: form.filled && !form.model.settingUp
            text: qsTr("Attiva la sincronizzazione")
            onClicked: form.model.setUp(form.connection, form.password, form.passphrase)
        }
        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            visible: form.model.settingUp
            running: visible
            width: 16
            height: 16
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: form.model.settingUp
            text: qsTr("Collegamento al server…")
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
        SoftButton {
            objectName: "syncSetUpCancel"
            visible: form.model.settingUp
            text: qsTr("Annulla")
            onClicked: form.model.cancelSetUp()
        }
    }
    Rectangle {
        objectName: "syncSetupError"
        visible: form.model.setupError !== ""
        width: form.width
        height: setupError.implicitHeight + 20
        radius: 10
        color: Qt.rgba(ThemeManager.systemRed.r, ThemeManager.systemRed.g, ThemeManager.systemRed.b, 0.08)

        // Selectable: it may hold the statements the server's administrator must run.
        TextEdit {
            id: setupError
            x: 10
            y: 10
            width: parent.width - 20
            readOnly: true
            selectByMouse: true
            text: form.model.setupError
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.systemRed
            selectionColor: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.35)
        }
    }
}
