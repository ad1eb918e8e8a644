import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme

// The global shortcuts that work during a call; the row only describes them.
Item {
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        spacing: 14

        Repeater {
            model: [
                { symbol: "bookmark", text: qsTr("Ctrl+Alt+Super+M  segna questo momento") },
                { symbol: "square.and.pencil", text: qsTr("Ctrl+Alt+Super+N  appunto rapido") }
            ]
            delegate: RowLayout {
                required property var modelData
                spacing: 4
                IconImage {
                    Layout.preferredWidth: 11
                    Layout.preferredHeight: 11
                    name: Icons.name(modelData.symbol)
                    color: ThemeManager.secondaryLabel
                }
                Text {
                    text: modelData.text
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.caption
                    color: ThemeManager.secondaryLabel
                }
            }
        }
    }

    QuickHelp {
        wide: true
        text: qsTr("Funzionano da qualsiasi app, anche con Norvane dietro")
    }
}
