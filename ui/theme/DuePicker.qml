import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme

// A simple due-date picker: a month grid, an optional time of day, "Rimuovi" and "Fatto".
// It never closes itself; committed() and removed() let the popover's owner close it.
Column {
    id: picker

    property date initialDate: new Date()
    property bool initialHasTime: false
    property date day: initialDate
    property int shownMonth: initialDate.getMonth()
    property int shownYear: initialDate.getFullYear()

    signal committed(date day, int hour, int minute, bool withTime)
    signal removed()

    padding: 12
    spacing: 8
    width: 260

    Row {
        spacing: 6
        SoftButton {
            text: "‹"
            Accessible.name: qsTr("Mese precedente")
            onClicked: { if (picker.shownMonth === 0) { picker.shownMonth = 11; picker.shownYear-- } else picker.shownMonth-- }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: 150
            horizontalAlignment: Text.AlignHCenter
            text: grid.title
            font.pixelSize: Fonts.body
            font.weight: Font.DemiBold
            color: ThemeManager.ink
        }
        SoftButton {
            text: "›"
            Accessible.name: qsTr("Mese successivo")
            onClicked: { if (picker.shownMonth === 11) { picker.shownMonth = 0; picker.shownYear++ } else picker.shownMonth++ }
        }
    }

    MonthGrid {
        id: grid
        width: 236
        month: picker.shownMonth
        year: picker.shownYear
        locale: Qt.locale(Qt.uiLanguage.length > 0 ? Qt.uiLanguage : "it_IT")
        delegate: Rectangle {
            required property var model
            readonly property bool chosen: model.date.getFullYear() === picker.day.getFullYear()
                                           && model.date.getMonth() === picker.day.getMonth()
                                           && model.date.getDate() === picker.day.getDate()
            implicitWidth: 30
            implicitHeight: 24
            radius: 12
            color: chosen ? ThemeManager.accent : "transparent"
            opacity: model.month === grid.month ? 1 : 0.4
            Text {
                anchors.centerIn: parent
                text: parent.model.day
                font.pixelSize: Fonts.callout
                color: parent.chosen ? "white" : ThemeManager.ink
            }
        }
        onClicked: (date) => {
            picker.day = new Date(date.getFullYear(), date.getMonth(), date.getDate(),
                                  hour.value, minute.value)
        }
    }

    Switch {
        id: withTime
        checked: picker.initialHasTime
        text: qsTr("Con orario (crea una notifica)")
        font.pixelSize: Fonts.callout
    }

    Row {
        visible: withTime.checked
        spacing: 6
        SpinBox { id: hour; from: 0; to: 23; value: picker.initialDate.getHours(); editable: true }
        SpinBox { id: minute; from: 0; to: 59; value: picker.initialDate.getMinutes(); editable: true }
    }

    Row {
        spacing: 8
        SoftButton {
            text: qsTr("Rimuovi")
            onClicked: picker.removed()
        }
        SoftButton {
            text: qsTr("Fatto")
            prominent: true
            onClicked: picker.committed(picker.day, hour.value, minute.value, withTime.checked)
        }
    }
}
