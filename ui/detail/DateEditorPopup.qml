import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The date editor of the header, under the date pill: a month of days and "Salva", the
// default action. Closing it any other way saves nothing.
Popup {
    id: editor

    required property MeetingDetailViewModel model
    property Item anchorItem

    parent: anchorItem
    y: anchorItem ? anchorItem.height + 6 : 0
    width: 320
    padding: 16
    visible: model.showDatePicker
    onClosed: model.showDatePicker = false
    focus: true

    background: Rectangle {
        radius: 10
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)
    }

    contentItem: ColumnLayout {
        spacing: 12
        Keys.onReturnPressed: save.clicked()
        Keys.onEnterPressed: save.clicked()

        Text {
            text: qsTr("Data dell'incontro")
            font.pixelSize: Fonts.headline
            font.weight: Font.DemiBold
            color: ThemeManager.ink
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("Utile per un audio importato: metti la data in cui è stato registrato.")
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
        }
        MonthPicker {
            Layout.fillWidth: true
            selected: editor.model.editDate
            onPicked: day => editor.model.setEditDay(day)
        }
        RowLayout {
            Item { Layout.fillWidth: true }
            SoftButton {
                id: save
                objectName: "saveDateButton"
                text: qsTr("Salva")
                prominent: true
                onClicked: editor.model.saveDate()
            }
        }
    }
}
