import QtQuick
import Norvane.Theme
import Norvane.Maintenance

// The fourth page: the hosted AI or the user's own key.
Column {
    id: page

    required property OnboardingModel model

    objectName: "aiPage"
    spacing: 18

    OnboardingHeader {
        width: page.width
        symbol: "sparkles"
        title: "Come vuoi usare l'AI?"
        subtitle: "Le note vengono scritte da un'intelligenza artificiale. Puoi iniziare subito con Norvane AI inclusa, oppure collegare una tua chiave."
    }
    OnboardingOption {
        objectName: "hostedOption"
        width: page.width
        selected: page.model.hostedSelected
        text: "Norvane AI (inclusa) · consigliato"
        subtitle: "Funziona subito, senza una chiave tua."
        symbol: "sparkles"
        onClicked: page.model.chooseHosted()
    }
    OnboardingOption {
        objectName: "ownKeyOption"
        width: page.width
        selected: !page.model.hostedSelected
        text: "Usa la tua chiave (Claude, OpenAI, Gemini)"
        subtitle: "Per chi ha già una chiave API. La inserirai dalle Impostazioni; paghi i consumi direttamente al provider."
        symbol: "key"
        onClicked: page.model.chooseOwnKey()
    }
    Text {
        width: page.width
        wrapMode: Text.Wrap
        text: qsTr("Potrai cambiare in qualsiasi momento dalle Impostazioni → Intelligenza Artificiale.")
        color: ThemeManager.secondaryLabel
        font.pixelSize: Fonts.caption
    }
}
