import QtQuick
import Norvane.Theme
import Norvane.Settings

// The profile: photo, name and other names, the context the AI is given and words it avoids.
// Every edit is written into the shared profile at once.
Column {
    id: page

    required property SettingsViewModel settings
    readonly property ProfilePageModel model: settings.profile
    readonly property var profile: model.profile

    spacing: 10

    SettingsNote {
        text: qsTr("Norvane ti conosce un po': il tuo nome serve al saluto e a far sì che l'assistente si rivolga a te per nome. Nessun account da creare. Se accendi la sincronizzazione, il profilo ti segue sugli altri tuoi computer passando dal tuo database di sincronizzazione, cifrato su questo computer.")
    }

    ProfilePhotoRow {
        model: page.model
    }

    SettingsHeading {
        topPadding: 6
        text: qsTr("Come ti chiami")
    }
    SettingsTextField {
        objectName: "nameField"
        width: Math.min(320, page.width)
        placeholderText: qsTr("Il tuo nome")
        value: page.profile.name
        onEdited: text => page.profile.name = text
    }

    SettingsNote {
        topPadding: 6
        text: qsTr("Anche io")
    }
    SettingsTextField {
        objectName: "aliasesField"
        width: Math.min(320, page.width)
        placeholderText: qsTr("es. soprannome, iniziali")
        value: page.profile.aliasText
        onEdited: text => page.profile.aliasText = text
    }
    SettingsNote {
        caption: true
        text: qsTr("Separati da virgola. Le azioni assegnate a questi nomi le riconosciamo come tue.")
    }

    Item {
        width: page.width
        height: 17

        Rectangle {
            y: 8
            width: parent.width
            height: 1
            color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
        }
    }

    SettingsHeading {
        text: qsTr("Contesto per l'assistente (opzionale)")
    }
    SettingsNote {
        text: qsTr("Se li indichi, l'AI ne tiene conto quando riassume i tuoi incontri.")
    }
    ProfileContextFields {
        width: Math.min(460, page.width)
        profile: page.profile
    }
    SettingsNote {
        caption: true
        text: qsTr("Due righe su di te o sulla tua azienda: l'AI ne tiene conto quando riassume gli incontri.")
    }

    SettingsNote {
        topPadding: 6
        text: qsTr("Parole da evitare")
    }
    SettingsTextField {
        objectName: "avoidWordsField"
        width: Math.min(460, page.width)
        placeholderText: qsTr("es. sinergia, a 360 gradi")
        value: page.model.avoidWordsText
        onEdited: text => page.model.avoidWordsText = text
    }
    SettingsNote {
        caption: true
        text: qsTr("Separate da virgola. L'AI non le usa nei riassunti, nei brief e nelle risposte.")
    }
}
