import QtQuick
import Norvane.Theme

Column {
    spacing: 18
    width: parent.width

    Row {
        spacing: 24

        Repeater {
            model: [false, true]

            SoftCard {
                id: card
                required property bool modelData
                width: 220
                height: 86
                hovering: modelData

                Column {
                    spacing: 4
                    Text {
                        text: card.modelData ? "Card, hovered" : "Card at rest"
                        font.pixelSize: Fonts.headline
                        font.weight: Font.DemiBold
                        color: ThemeManager.ink
                    }
                    Text {
                        text: "Lunedì 14 dicembre · 42:10"
                        font.pixelSize: Fonts.callout
                        color: ThemeManager.secondaryLabel
                    }
                }
            }
        }
    }

    // Tips open as if hovered: centred above, below, leading, trailing and wide.
    Item {
        width: parent.width
        height: 110

        Repeater {
            model: [
                { x: 40, y: 40, text: "Centred above", below: false, leading: false, trailing: false, wide: false },
                { x: 200, y: 10, text: "Below", below: true, leading: false, trailing: false, wide: false },
                { x: 330, y: 10, text: "Leading and below", below: true, leading: true, trailing: false, wide: false },
                { x: 560, y: 40, text: "A wide tip wraps its text over more than one line when it is long enough to need it.",
                  below: false, leading: false, trailing: true, wide: true }
            ]

            Rectangle {
                id: host
                required property var modelData
                x: modelData.x
                y: modelData.y + 30
                width: 60
                height: 24
                radius: 6
                color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)

                QuickHelp {
                    text: host.modelData.text
                    below: host.modelData.below
                    leading: host.modelData.leading
                    trailing: host.modelData.trailing
                    wide: host.modelData.wide
                    showing: true
                }
            }
        }
    }

    PillSelector {
        options: [{ value: 0, label: "Giorno" }, { value: 1, label: "Settimana" }, { value: 2, label: "Mese" }]
        selection: 1
        onActivated: value => selection = value
    }
    PillSelector {
        width: 420
        fill: true
        options: [{ value: "system", label: "Sistema" }, { value: "light", label: "Chiaro" },
                  { value: "dark", label: "Scuro" }]
        selection: "dark"
        onActivated: value => selection = value
    }
}
