import QtQuick
import Norvane.Theme
import Norvane.Projects

// The conversation box's list: the hints in the order of their tests above, the turns as lazy
// rows. A long conversation makes the turns in view; a failure shows by the question bar.
Item {
    id: box

    required property AskAllPageModel turns

    ListView {
        id: conversation
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0

        readonly property AskAllPageModel turns: box.turns

        anchors.fill: parent
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        spacing: 16
        topMargin: 24
        bottomMargin: 24
        cacheBuffer: 400
        model: conversation.turns.hasKey && conversation.turns.hasNotes ? conversation.turns : null

        header: Item {
            x: 24
            width: conversation.width - 48
            height: hints.visible ? hints.implicitHeight + conversation.spacing : 0

            Column {
                id: hints
                width: parent.width
                visible: hint.text.length > 0
                spacing: 8

                Text {
                    id: hint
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
            }
        }

        delegate: AskTurn {
            x: 24
            width: conversation.width - 48
            pageModel: conversation.turns
            flickable: conversation
        }
    }

    DesktopWheel {
        flickable: conversation
    }
    ThemedScrollBar {
        flickable: conversation
    }
}
