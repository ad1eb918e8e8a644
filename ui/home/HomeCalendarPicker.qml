import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Home

// Which calendars feed the coming events; it stays open while rows are chosen.
Popup {
    id: picker

    required property HomeViewModel model

    // A press on its own button is left to the button, which closes it: closed on the press,
    // the click would open it again.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    component PickerRow: AbstractButton {
        id: pickerRow
        property bool ticked: false
        property string label: ""
        width: parent ? parent.width : implicitWidth
        implicitWidth: rowText.implicitWidth + 12 + 14 + 8 + 12 + 12
        implicitHeight: rowText.implicitHeight + 12
        contentItem: Item {
            IconImage {
                id: tick
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                name: Icons.name("checkmark")
                sourceSize: Qt.size(11, 11)
                color: ThemeManager.accent
                opacity: pickerRow.ticked ? 1 : 0
            }
            Text {
                id: rowText
                x: tick.x + 14 + 8
                anchors.verticalCenter: parent.verticalCenter
                text: pickerRow.label
                textFormat: Text.PlainText
                color: ThemeManager.ink
            }
        }
    }

    objectName: "homeCalendarPicker"
    padding: 0
    topPadding: 6
    bottomPadding: 6
    width: 280

    background: Rectangle {
        radius: 8
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.14)
    }

    contentItem: Column {
        id: list

        PickerRow {
            objectName: "homeAllCalendars"
            label: qsTr("Tutti i calendari")
            ticked: picker.model.showingAllCalendars
            onClicked: picker.model.showAllCalendars()
        }
        RowDivider {}
        Repeater {
            model: picker.model.calendarRows
            delegate: PickerRow {
                required property string calendarID
                required property string title
                required property bool selected
                objectName: "homeCalendarRow"
                label: title
                ticked: selected
                onClicked: picker.model.toggleCalendar(calendarID)
            }
        }
    }
}
