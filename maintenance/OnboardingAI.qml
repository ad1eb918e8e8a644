import QtQuick
import Norvane.Theme
import Norvane.Maintenance

// The fourth page: the hosted AI or the user's own key; without the service in this build, the
// key alone, and where it goes.
Column {
    id: page

    required property OnboardingModel model

    objectName: "aiPage"
    spacing: 18

    OnboardingHeader {
        width: page.width
        symbol: "sparkles"
        title: qsTr("Come vuoi usare l'AI?")
        subtitle: page.model.hostedOffered
                  ? qsTr("Le note vengono scritte da un'intelligenza artificiale. Puoi iniziare subito con Norvane AI inclusa, oppure collegare una tua chiave.")
                  : qsTr("Le note vengono scritte da un'intelligenza artificiale, con la chiave API di un provider che scegli tu.")
    }
    OnboardingOption {
        objectName: "hostedOption"
        width: page.width
        visible: page.model.hostedOffered
        selected: page.model.hostedSelected
        text: qsTr("Norvane AI (inclusa) · consigliato")
        subtitle: qsTr("Funziona subito, senza una chiave tua.")
        symbol: "sparkles"
        onClicked: page.model.chooseHosted()
    }
    OnboardingOption {
        objectName: "ownKeyOption"
        width: page.width
        selected: !page.model.hostedSelected
        text: qsTr("Usa la tua chiave (Claude, OpenAI, Gemini)")
        subtitle: page.model.hostedOffered
                  ? qsTr("Per chi ha già una chiave API. La inserirai dalle Impostazioni; paghi i consumi direttamente al provider.")
                  : qsTr("Questa versione non include un servizio AI: senza una chiave le registrazioni vengono trascritte, ma le note non vengono scritte. Paghi i consumi direttamente al provider.")
        symbol: "key"
        onClicked: page.model.chooseOwnKey()
    }
    Text {
        width: page.width
        wrapMode: Text.Wrap
        text: page.model.hostedOffered
              ? qsTr("Potrai cambiare in qualsiasi momento dalle Impostazioni ▸ Intelligenza Artificiale.")
              : qsTr("Alla fine della guida apri Impostazioni ▸ Intelligenza Artificiale, scegli il provider e incolla la sua chiave.")
        color: ThemeManager.secondaryLabel
        font.pixelSize: Fonts.caption
    }
}
