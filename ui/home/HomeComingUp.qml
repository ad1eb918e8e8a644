import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Home

// "Prossimi eventi": the picker of calendars and the card of the coming events, or what
// stands in for them without access or without events.
Column {
    id: section

    required property HomeViewModel model

    signal join(string eventID)

    spacing: 24

    Item {
        width: parent.width
        implicitHeight: title.implicitHeight
        HomeSectionTitle {
            id: title
            text: qsTr("Prossimi eventi")
        }
        AbstractButton {
            id: pickerButton
            objectName: "homeCalendars"
            visible: section.model.showCalendarPicker
            anchors.right: parent.right
            anchors.baseline: title.baseline
            implicitWidth: pickerLabel.implicitWidth
            implicitHeight: pickerLabel.implicitHeight
            onClicked: picker.visible ? picker.close() : picker.open()
            contentItem: IconLabel {
                id: pickerLabel
                spacing: 5
                icon.name: Icons.name("line.3.horizontal.decrease.circle")
                icon.width: 14
                icon.height: 14
                icon.color: ThemeManager.accent
                text: qsTr("Calendari")
                font.pixelSize: Fonts.callout
                color: ThemeManager.accent
            }
            QuickHelp {
                text: qsTr("Scegli quali calendari mostrare")
                below: true
                trailing: true
            }
            HomeCalendarPicker {
                id: picker
                model: section.model
                x: pickerButton.width - width
                y: pickerButton.height + 6
            }
        }
    }

    HomeCard {
        width: parent.width
        visible: section.model.calendarState !== "events"

        Column {
            x: 16
            y: 16
            width: parent.width - 32
            bottomPadding: 16
            spacing: 8

            Text {
                objectName: "homeCalendarText"
                width: parent.width
                wrapMode: Text.Wrap
                color: ThemeManager.secondaryLabel
                text: section.model.calendarState === "empty" ? qsTr("Nessun incontro nei prossimi giorni.")
                                                                : qsTr("Vedi qui i tuoi prossimi incontri dal calendario.")
            }
            Text {
                visible: section.model.calendarState === "denied"
                width: parent.width
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
                text: qsTr("Norvane non riesce a leggere i calendari.")
            }
            SoftButton {
                objectName: "homeCalendarSettings"
                visible: section.model.calendarState === "denied"
                prominent: true
                text: qsTr("Apri la cartella dei calendari")
                onClicked: section.model.openCalendarSettings()
            }
            SoftButton {
                objectName: "homeCalendarAccess"
                visible: section.model.calendarState === "notAsked"
                prominent: true
                text: qsTr("Leggi i calendari")
                onClicked: section.model.requestAccess()
            }
        }
    }

    HomeCard {
        width: parent.width
        visible: section.model.calendarState === "events"

        Column {
            width: parent.width
            Repeater {
                model: section.model.eventRows
                delegate: HomeEventRow {
                    width: parent.width
                    home: section.model
                    onJoin: id => section.join(id)
                }
            }
        }
    }
}
