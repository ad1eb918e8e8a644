import QtQuick
import Norvane.Theme
import Norvane.Actions

// The hint of the "mine" filter when no open action carries one of the user's names.
Rectangle {
    id: hint

    implicitHeight: row.implicitHeight + 24
    radius: 10
    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.08)

    Row {
        id: row
        x: 12
        y: 12
        width: hint.width - 24
        spacing: 8

        Symbol {
            symbolName: "person.crop.circle.badge.questionmark"
            size: 16
            color: ThemeManager.accent
        }
        Text {
            width: row.width - 24
            text: qsTr("Non trovo azioni a tuo nome. Norvane riconosce le tue dai nomi che stanno nelle note: se lì ti chiamano in un altro modo, aggiungilo in Impostazioni → Profilo → «Anche io».")
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout * ThemeManager.textScale
            color: ThemeManager.secondaryLabel
        }
    }
}
