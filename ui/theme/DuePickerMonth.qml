import QtQuick
import QtQuick.Controls
import Norvane.Theme

// The month view of the due-date picker: the month on show with its arrows, the weekday
// names and the days, in the interface language.
Column {
    id: view

    required property DuePickerModel model
    property color accent: ThemeManager.accent

    width: 260
    spacing: 6

    Row {
        width: view.width

        SoftButton {
            text: "‹"
            Accessible.name: qsTr("Mese precedente")
            onClicked: view.model.showPreviousMonth()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: view.width - 2 * 40
            horizontalAlignment: Text.AlignHCenter
            text: view.model.shownTitle
            font.pixelSize: Fonts.body
            font.weight: Font.DemiBold
            color: ThemeManager.ink
        }
        SoftButton {
            text: "›"
            Accessible.name: qsTr("Mese successivo")
            onClicked: view.model.showNextMonth()
        }
    }

    DayOfWeekRow {
        width: view.width
        locale: grid.locale
        delegate: Text {
            required property string shortName
            text: shortName
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
        }
    }

    MonthGrid {
        id: grid
        objectName: "monthGrid"
        width: view.width
        month: view.model.shownMonth
        year: view.model.shownYear
        locale: Qt.locale(view.model.localeName)
        delegate: Rectangle {
            required property int day
            required property int month
            required property int year
            readonly property bool chosen: day === view.model.day && month === view.model.month
                                           && year === view.model.year
            objectName: "day-" + year + "-" + (month + 1) + "-" + day
            implicitWidth: 30
            implicitHeight: 26
            radius: 13
            color: chosen ? view.accent : "transparent"
            opacity: month === grid.month ? 1 : 0.4

            TapHandler {
                onTapped: view.model.pickDay(parent.year, parent.month, parent.day)
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
            Text {
                anchors.centerIn: parent
                text: parent.day
                font.pixelSize: Fonts.callout
                color: parent.chosen ? "white" : ThemeManager.ink
            }
        }
    }
}
