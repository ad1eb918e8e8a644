import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme

// A month of days with the previous and next month beside its name; picking a day emits it.
ColumnLayout {
    id: picker

    property date selected: new Date()
    property int month: selected.getMonth()
    property int year: selected.getFullYear()

    signal picked(date day)

    spacing: 6

    function step(by) {
        const d = new Date(year, month + by, 1)
        month = d.getMonth()
        year = d.getFullYear()
    }

    RowLayout {
        Layout.fillWidth: true
        ToolButton {
            icon.name: Icons.name("chevron.left")
            Accessible.name: qsTr("Mese precedente")
            onClicked: picker.step(-1)
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: grid.title
            font.pixelSize: Fonts.callout
            font.weight: Font.DemiBold
            color: ThemeManager.ink
        }
        ToolButton {
            icon.name: Icons.name("chevron.right")
            Accessible.name: qsTr("Mese successivo")
            onClicked: picker.step(1)
        }
    }

    DayOfWeekRow {
        Layout.fillWidth: true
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
        Layout.fillWidth: true
        month: picker.month
        year: picker.year
        locale: Qt.locale()
        onClicked: day => picker.picked(day)

        delegate: Rectangle {
            id: cell
            required property var model
            readonly property bool chosen: model.year === picker.selected.getFullYear()
                && model.month === picker.selected.getMonth() && model.day === picker.selected.getDate()
            objectName: "day-" + model.year + "-" + (model.month + 1) + "-" + model.day
            // The grid places its cells by their own sizes: seven to the row across its width.
            implicitWidth: Math.floor((picker.width - 6 * grid.spacing) / 7)
            implicitHeight: 28
            radius: 6
            color: chosen ? ThemeManager.accent : "transparent"
            Text {
                anchors.centerIn: parent
                text: cell.model.day
                font.pixelSize: Fonts.callout
                opacity: cell.model.month === grid.month ? 1 : 0.35
                color: cell.chosen ? "white" : ThemeManager.ink
            }
        }
    }
}
