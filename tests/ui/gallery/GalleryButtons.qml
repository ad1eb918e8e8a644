import QtQuick
import Norvane.Theme

Column {
    spacing: 10

    Repeater {
        model: [
            { label: "Plain", prominent: false, danger: false },
            { label: "Prominent", prominent: true, danger: false },
            { label: "Danger", prominent: false, danger: true },
            { label: "Prominent and danger", prominent: true, danger: true }
        ]

        Row {
            id: row
            required property var modelData
            spacing: 10

            SoftButton {
                text: row.modelData.label
                prominent: row.modelData.prominent
                danger: row.modelData.danger
            }
            SoftButton {
                text: "Pressed"
                down: true
                prominent: row.modelData.prominent
                danger: row.modelData.danger
            }
            SoftButton {
                text: "Disabled"
                enabled: false
                prominent: row.modelData.prominent
                danger: row.modelData.danger
            }
            SoftButton {
                text: "With icon"
                icon.name: Icons.name("record.circle")
                prominent: row.modelData.prominent
                danger: row.modelData.danger
            }
        }
    }
}
