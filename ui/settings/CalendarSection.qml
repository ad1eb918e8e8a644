import QtQuick
import Norvane.Theme
import Norvane.Settings

// The calendar and reminders page: which calendars feed Home, and the reminders list's access.
// The logic is CalendarSectionModel's, over the calendar store.
Column {
    id: page

    required property SettingsViewModel settings
    readonly property CalendarSectionModel model: settings.calendar

    spacing: 10
    Component.onCompleted: model.shown = true
    Component.onDestruction: model.shown = false

    SettingsNote {
        text: qsTr("In Home, sotto «Prossimi eventi», vedi i tuoi incontri: sia le videochiamate sia gli incontri in presenza, che puoi registrare direttamente. Norvane li legge dai file .ics e dalle cartelle vdir (come le tengono vdirsyncer e khal) in %1, e dai calendari a cui ti abboni qui sotto con il loro indirizzo (anche Google, con l'indirizzo iCal segreto).").arg(page.model.calendarsFolder)
    }

    CalendarAccessBlock {
        width: page.width
        model: page.model
    }

    CalendarSubscriptionsBlock {
        width: page.width
        model: page.model
    }

    Item {
        width: page.width
        height: 21

        Rectangle {
            y: 10
            width: parent.width
            height: 1
            color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
        }
    }

    RemindersBlock {
        width: page.width
        model: page.model
    }
}
