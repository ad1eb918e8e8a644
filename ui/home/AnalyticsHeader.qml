import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Home

// The page's title with the period pills, and the row that moves through the periods.
Column {
    id: header

    required property AnalyticsViewModel model

    spacing: 12

    RowLayout {
        width: header.width

        Text {
            Layout.alignment: Qt.AlignBaseline
            textFormat: Text.PlainText
            font.pixelSize: Fonts.largeTitle
            font.family: "Noto Serif"
            font.bold: true
            color: ThemeManager.ink
            text: qsTr("Andamento")
        }
        Item {
            Layout.fillWidth: true
        }
        PillSelector {
            objectName: "periodPills"
            options: [
                { value: "day", label: qsTr("Giorno") },
                { value: "week", label: qsTr("Settimana") },
                { value: "month", label: qsTr("Mese") }
            ]
            selection: header.model.period
            onActivated: value => header.model.period = value
        }
    }

    RowLayout {
        width: header.width
        spacing: 10

        ToolButton {
            objectName: "previousPeriod"
            flat: true
            icon.name: Icons.name("chevron.left")
            icon.color: ThemeManager.secondaryLabel
            icon.width: 14
            icon.height: 14
            Accessible.name: qsTr("Periodo precedente")
            background: Item {}
            onClicked: header.model.shift(-1)
        }
        Text {
            objectName: "rangeLabel"
            textFormat: Text.PlainText
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
            color: ThemeManager.ink
            text: header.model.rangeLabel
        }
        ToolButton {
            objectName: "nextPeriod"
            flat: true
            icon.name: Icons.name("chevron.right")
            icon.color: ThemeManager.secondaryLabel
            icon.width: 14
            icon.height: 14
            Accessible.name: qsTr("Periodo successivo")
            background: Item {}
            onClicked: header.model.shift(1)
        }
        SoftButton {
            objectName: "todayButton"
            text: qsTr("Oggi")
            onClicked: header.model.today()
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
