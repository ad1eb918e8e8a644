import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Maintenance

// The first page: what Norvane does.
Column {
    id: page

    objectName: "welcomePage"
    spacing: 16

    Row {
        spacing: 12
        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            name: Icons.name("sparkles")
            color: ThemeManager.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Benvenuto in Norvane")
            color: ThemeManager.ink
            font.family: "serif"
            font.pixelSize: Fonts.largeTitle
            font.weight: Font.Bold
        }
    }
    Text {
        width: page.width
        wrapMode: Text.Wrap
        text: qsTr("Norvane registra i tuoi incontri, li trascrive sul tuo computer e genera note con l'AI. Le note sono file tuoi, sul tuo computer.")
        color: ThemeManager.secondaryLabel
        font.pixelSize: Fonts.title3
    }
    Column {
        width: page.width
        topPadding: 4
        spacing: 12
        OnboardingBullet { width: parent.width; symbol: "waveform"; text: qsTr("Registra Zoom, Meet, Teams e incontri dal vivo") }
        OnboardingBullet { width: parent.width; symbol: "doc.text"; text: qsTr("Trascrizione in locale, niente cloud per l'audio") }
        OnboardingBullet { width: parent.width; symbol: "sparkles"; text: qsTr("Note, riepiloghi e to-do generati dall'AI") }
        OnboardingBullet { width: parent.width; symbol: "lock.shield"; text: qsTr("Privacy prima di tutto: niente account, e l'audio resta sul tuo computer") }
    }
    Text {
        topPadding: 4
        text: qsTr("Bastano due minuti per la configurazione iniziale.")
        color: ThemeManager.secondaryLabel
        font.pixelSize: Fonts.callout
    }
}
