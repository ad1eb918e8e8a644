import QtQuick
import Norvane.Theme
import Norvane.Settings

// The calendars by the store's access: one switch per calendar with "Mostra tutti i calendari",
// where calendars come from when there is none, the refused form, or the request.
Column {
    id: block

    required property CalendarSectionModel model

    spacing: 10

    SettingsGroupTitle {
        visible: block.model.authorized
        topPadding: 10
        text: qsTr("Calendari da mostrare")
    }

    Column {
        visible: block.model.authorized && block.model.hasCalendars
        width: block.width
        spacing: 10

        SettingsNote {
            bottomPadding: 2
            text: qsTr("Scegli quali calendari mostrare in Home. Spegnili tutti per non mostrarne nessuno.")
        }
        SettingsCard {
            width: block.width

            Repeater {
                model: block.model.calendars

                delegate: Column {
                    id: entry

                    required property string calendarID
                    required property string title
                    required property bool selected
                    required property int index

                    width: block.width

                    RowDivider {
                        visible: entry.index > 0
                    }
                    ToggleRow {
                        objectName: "calendarToggle" + entry.index
                        title: entry.title
                        isOn: entry.selected
                        // Whatever way it moved, the store flips this calendar in its choice.
                        onToggled: {
                            block.model.toggleCalendar(entry.calendarID)
                            isOn = Qt.binding(() => entry.selected)
                        }
                    }
                }
            }
        }
        SoftButton {
            objectName: "showAllCalendars"
            topPadding: 4
            text: qsTr("Mostra tutti i calendari")
            enabled: !block.model.showingAllCalendars
            onClicked: block.model.showAllCalendars()
        }
    }

    Column {
        objectName: "noCalendars"
        visible: block.model.authorized && !block.model.hasCalendars
        width: block.width
        spacing: 10

        SettingsNote {
            text: qsTr("Nessun calendario disponibile.")
        }
        SettingsNote {
            text: qsTr("Norvane legge i calendari dai file .ics e dalle cartelle vdir (come le tengono vdirsyncer e khal) in %1.").arg(block.model.calendarsFolder)
        }
        SoftButton {
            objectName: "openCalendarsFolder"
            text: qsTr("Apri la cartella dei calendari")
            onClicked: block.model.openCalendarSettings()
        }
    }

    Column {
        visible: !block.model.authorized && block.model.accessDenied
        width: block.width
        spacing: 10

        SettingsNote {
            text: qsTr("Norvane non riesce a leggere i calendari. Controlla che la cartella dei calendari si possa leggere.")
        }
        SoftButton {
            objectName: "openCalendarSettings"
            text: qsTr("Apri la cartella dei calendari")
            onClicked: block.model.openCalendarSettings()
        }
    }

    SoftButton {
        objectName: "requestCalendarAccess"
        visible: !block.model.authorized && !block.model.accessDenied
        prominent: true
        text: qsTr("Leggi i calendari")
        onClicked: block.model.requestCalendarAccess()
    }
}
