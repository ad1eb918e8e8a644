import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Maintenance

// The permissions page: one card per permission with its control, and the calendars to show.
Column {
    id: step

    property PermissionsStepModel model: PermissionsStepModel {}

    objectName: "permissionsPage"
    spacing: 18
    Component.onCompleted: model.refresh()

    OnboardingHeader {
        width: step.width
        symbol: "lock.shield"
        title: qsTr("Permessi")
        subtitle: qsTr("Su questo computer Norvane non chiede permessi: registra dal server audio, legge i calendari dalla sua cartella e avvisa con le notifiche del desktop. Qui vedi se ognuno c'è.")
    }

    Repeater {
        model: step.model
        delegate: Column {
            id: rowItem
            required property string key
            required property string symbol
            required property string title
            required property string detail
            required property string permissionState
            required property string missing
            required property bool hint
            width: step.width
            spacing: 18

            PermissionRow {
                width: step.width
                symbol: rowItem.symbol
                title: rowItem.title
                detail: rowItem.detail
                permissionState: rowItem.permissionState
                missing: rowItem.missing
                hint: rowItem.hint
                onGrant: step.model.grant(rowItem.key)
                onOpenSettings: step.model.openSettings(rowItem.key)
            }

            // The calendars come right under the calendar row.
            Rectangle {
                objectName: "calendarPicker"
                visible: rowItem.key === "calendar" && step.model.showCalendarPicker
                width: step.width
                height: visible ? pickerColumn.implicitHeight + 28 : 0
                radius: 12
                color: ThemeManager.card
                border.width: 1
                border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
                Column {
                    id: pickerColumn
                    x: 14
                    y: 14
                    spacing: 6
                    Text {
                        text: qsTr("Quali calendari mostrare")
                        color: ThemeManager.ink
                        font.pixelSize: Fonts.subheadline
                        font.weight: Font.DemiBold
                    }
                    Repeater {
                        model: step.model.calendars
                        CheckBox {
                            required property var modelData
                            objectName: "calendarCheck"
                            text: modelData.title
                            checked: modelData.selected
                            font.pixelSize: Fonts.callout
                            onClicked: step.model.toggleCalendar(modelData.id)
                        }
                    }
                }
            }
        }
    }
}
