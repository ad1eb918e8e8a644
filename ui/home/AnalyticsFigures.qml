import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Home

// The four key figures of the period, sharing the row's width.
RowLayout {
    id: figures

    required property AnalyticsViewModel model
    readonly property color green: ThemeManager.dark ? "#30D158" : "#34C759"

    spacing: 12

    KpiTile {
        objectName: "timeTile"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        symbol: "clock"
        value: figures.model.hoursText
        caption: qsTr("in incontro")
    }
    KpiTile {
        objectName: "meetingsTile"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        symbol: "doc.text"
        value: Number(figures.model.meetingCount).toString()
        caption: figures.model.meetingsCaption
    }
    KpiTile {
        objectName: "actionsTile"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        symbol: "checklist"
        caption: qsTr("azioni")

        Row {
            spacing: 7

            NumberUnit {
                id: open
                objectName: "openActions"
                number: figures.model.openCount
                unit: qsTr("aperte")
                color: ThemeManager.accent
            }
            Text {
                anchors.baseline: open.baseline
                textFormat: Text.PlainText
                font.pixelSize: Fonts.title3
                color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.26)
                text: "·"
            }
            NumberUnit {
                objectName: "closedActions"
                number: figures.model.closedCount
                unit: qsTr("chiuse")
                color: figures.green
            }
        }
    }
    KpiTile {
        objectName: "decisionsTile"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        symbol: "checkmark.seal"
        value: Number(figures.model.decisionCount).toString()
        caption: figures.model.decisionsCaption
    }
}
