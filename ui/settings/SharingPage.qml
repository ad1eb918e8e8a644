import QtQuick
import Norvane.Theme
import Norvane.Settings

// A server of one's own for the notes published as web pages: endpoint and token, stored
// only by the button (Return in a field does not save).
Column {
    id: page

    required property SettingsViewModel settings
    readonly property SharingPageModel model: settings.sharing

    spacing: 10

    SettingsNote {
        objectName: "sharingNote"
        text: page.model.note
    }
    SettingsHeading {
        topPadding: 6
        text: qsTr("Server personalizzato (avanzato)")
    }
    SettingsTextField {
        objectName: "endpointField"
        width: page.width
        placeholderText: qsTr("Endpoint personalizzato (opzionale)")
        value: page.model.endpoint
        onEdited: text => page.model.endpoint = text
    }
    SettingsTextField {
        objectName: "tokenField"
        width: page.width
        echoMode: TextInput.Password
        placeholderText: qsTr("Token (opzionale)")
        value: page.model.token
        onEdited: text => page.model.token = text
    }
    SoftButton {
        objectName: "saveShareButton"
        text: qsTr("Salva server personalizzato")
        onClicked: page.model.save()
    }
    SettingsNote {
        objectName: "sharingSaved"
        visible: text.length > 0
        text: page.model.savedText
    }
}
