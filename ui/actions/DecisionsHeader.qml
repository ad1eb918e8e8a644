import QtQuick
import Norvane.Theme
import Norvane.Actions

// The top of the decisions page: title, subtitle, the project filter and the empty texts.
Column {
    id: header

    required property DecisionsViewModel model

    topPadding: 32
    bottomPadding: 20
    spacing: 20

    Text {
        objectName: "decisionsTitle"
        text: qsTr("Decisioni")
        color: ThemeManager.ink
        font.family: "serif"
        font.pixelSize: Fonts.largeTitle * ThemeManager.textScale
        font.weight: Font.Bold
    }

    Text {
        width: header.width
        wrapMode: Text.Wrap
        text: qsTr("Le decisioni prese negli incontri, in ordine di tempo. Vengono dalla sezione «Decisioni» del riassunto: clicca per aprire l'incontro da cui nascono.")
        color: ThemeManager.secondaryLabel
        font.pixelSize: Fonts.callout * ThemeManager.textScale
    }

    Text {
        objectName: "noDecisionsText"
        visible: !header.model.hasDecisions
        width: header.width
        topPadding: 8
        wrapMode: Text.Wrap
        text: qsTr("Ancora nessuna decisione. Compaiono da sole: l'AI le riconosce mentre scrive la nota di un incontro.")
        color: ThemeManager.secondaryLabel
        font.pixelSize: Fonts.body * ThemeManager.textScale
    }

    DecisionsFilter {
        visible: header.model.hasDecisions && header.model.showFilter
        width: header.width
        model: header.model
    }

    Text {
        objectName: "nothingRecentText"
        visible: header.model.hasDecisions && header.model.nothingToShow
        width: header.width
        topPadding: 8
        wrapMode: Text.Wrap
        text: qsTr("Nessuna decisione negli ultimi 90 giorni.")
        color: ThemeManager.secondaryLabel
        font.pixelSize: Fonts.body * ThemeManager.textScale
    }
}
