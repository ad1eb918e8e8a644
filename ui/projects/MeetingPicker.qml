import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Projects

// Chooses one meeting: its title, or the placeholder, on a card; a list of every meeting below.
// A list view draws only the rows in sight, so a long library opens at once.
AbstractButton {
    id: picker

    property string placeholder: ""
    property string chosenTitle: ""
    property MeetingChoiceModel choices: null
    readonly property alias popup: popup

    signal chosen(string meetingID)

    implicitHeight: row.implicitHeight + 18
    Accessible.name: chosenTitle.length > 0 ? chosenTitle : placeholder
    onClicked: popup.open()

    background: Rectangle {
        radius: 8
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
    }

    contentItem: Item {
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            width: parent.width - 24
            spacing: 6
            Text {
                objectName: "pickerLabel"
                width: parent.width - chevron.width - 6
                text: picker.chosenTitle.length > 0 ? picker.chosenTitle : picker.placeholder
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: picker.chosenTitle.length > 0 ? ThemeManager.ink : ThemeManager.secondaryLabel
            }
            IconImage {
                id: chevron
                anchors.verticalCenter: parent.verticalCenter
                name: Icons.name("chevron.up.chevron.down")
                color: ThemeManager.secondaryLabel
                sourceSize: Qt.size(10, 10)
            }
        }
    }

    Popup {
        id: popup
        objectName: "pickerPopup"
        y: picker.height + 4
        width: Math.max(picker.width, 320)
        height: Math.min(list.contentHeight + 12, 360)
        padding: 6
        background: Rectangle {
            radius: 8
            color: ThemeManager.card
            border.width: 1
            border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.14)
        }

        ListView {
            id: list
            objectName: "pickerList"
            // The view's own highlight jumps to its current row: gliding there at 400 pixels a
            // second, after rows that moved thousands of pixels, it redrew the window for minutes.
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            anchors.fill: parent
            clip: true
            model: popup.visible ? picker.choices : null
            boundsBehavior: Flickable.StopAtBounds
            // Shown all along while the list is longer than the popover.
            ScrollBar.vertical: TintedScrollBar {
                policy: list.contentHeight > list.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            delegate: ItemDelegate {
                id: choice
                required property string meetingID
                required property string label
                objectName: "pickerRow"
                width: ListView.view.width
                height: 28
                Accessible.name: label
                contentItem: Text {
                    text: choice.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Fonts.body
                    color: ThemeManager.ink
                }
                onClicked: {
                    picker.chosen(meetingID)
                    popup.close()
                }
            }
        }
    }
}
