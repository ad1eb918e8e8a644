import QtQuick
import Norvane.Theme
import Norvane.Projects

// The conversation box's column: the hints in the order of their tests, the turns.
Column {
    id: conversation

    required property AskAllPageModel turns
    property Flickable flickable: null

    spacing: 16

    Text {
        objectName: "askHint"
        width: parent.width
        visible: text.length > 0
        topPadding: 8
        wrapMode: Text.Wrap
        color: ThemeManager.secondaryLabel
        opacity: 0.7
        text: !conversation.turns.hasKey
            ? qsTr("Aggiungi la chiave API (⚙️) per usare «Chiedi a Norvane».")
            : !conversation.turns.hasNotes
                ? qsTr("Non hai ancora note: registra o importa un audio, poi torna qui.")
                : conversation.turns.count === 0
                    ? qsTr("Esempi: «Quali decisioni abbiamo preso con ACME?», «Tutte le azioni aperte per Ruvero», «Quali sono le mie prossime call?».")
                    : ""
    }
    SoftButton {
        objectName: "askKeySettings"
        visible: !conversation.turns.hasKey
        text: qsTr("Apri le impostazioni AI")
        onClicked: SettingsLink.open("ai")
    }

    Repeater {
        model: conversation.turns.hasKey && conversation.turns.hasNotes ? conversation.turns : null
        delegate: AskTurn {
            width: conversation.width
            pageModel: conversation.turns
            flickable: conversation.flickable
        }
    }
}
