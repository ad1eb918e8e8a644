import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Maintenance

// The last page: first tips. Screen capture needs no grant here, so no restart hint applies.
Column {
    id: page

    objectName: "donePage"
    spacing: 16

    Row {
        spacing: 12
        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            name: Icons.name("checkmark.circle.fill")
            color: Qt.rgba(0.2, 0.7, 0.35, 1)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Tutto pronto!")
            color: ThemeManager.ink
            font.family: "serif"
            font.pixelSize: Fonts.largeTitle
            font.weight: Font.Bold
        }
    }
    Text {
        width: page.width
        wrapMode: Text.Wrap
        text: qsTr("Norvane è configurato. Ecco come iniziare:")
        color: ThemeManager.secondaryLabel
        font.pixelSize: Fonts.title3
    }
    Column {
        width: page.width
        topPadding: 4
        spacing: 12
        OnboardingBullet { width: parent.width; symbol: "record.circle"; text: qsTr("Premi «Nuova registrazione» nella barra laterale, oppure lascia che parta da sola quando inizia una call") }
        OnboardingBullet { width: parent.width; symbol: "calendar"; text: qsTr("I prossimi incontri col link di call compaiono nella Home") }
        OnboardingBullet { width: parent.width; symbol: "folder"; text: qsTr("Alla cartella pensa Norvane. Le note restano file Markdown leggibili con qualsiasi editor: puoi portarle via quando vuoi da Impostazioni ▸ Archivio") }
        OnboardingBullet { width: parent.width; symbol: "icloud"; text: qsTr("Lavori su più computer? Puoi tenerli allineati attraverso un database PostgreSQL tuo: Impostazioni ▸ Sincronizzazione dice come. È spenta: la accendi tu") }
        OnboardingBullet { width: parent.width; symbol: "gearshape"; text: qsTr("Trovi tutte le opzioni in Impostazioni (Ctrl+,)") }
    }
}
