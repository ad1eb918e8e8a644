import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The search over the people's names, with its clear button while anything is typed.
Rectangle {
    id: field

    required property PeopleViewModel viewModel

    implicitHeight: row.implicitHeight + 16
    radius: 10
    color: ThemeManager.card
    border.width: 1
    border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)

    Row {
        id: row
        x: 12
        y: 8
        width: field.width - 24
        spacing: 8

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            symbolName: "magnifyingglass"
            size: 13
            color: ThemeManager.secondaryLabel
        }
        TextField {
            id: input
            objectName: "peopleQuery"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 13 - 16 - 2 * row.spacing
            placeholderText: qsTr("Cerca una persona")
            text: field.viewModel.query
            onTextEdited: field.viewModel.query = text
            background: Item {}
            padding: 0
            color: ThemeManager.ink
            placeholderTextColor: ThemeManager.secondaryLabel
            font.pixelSize: Fonts.body * ThemeManager.textScale
        }
        AbstractButton {
            objectName: "clearPeopleQuery"
            anchors.verticalCenter: parent.verticalCenter
            visible: field.viewModel.showClear
            Accessible.name: qsTr("Cancella la ricerca")
            onClicked: field.viewModel.query = ""
            contentItem: Symbol {
                symbolName: "xmark.circle.fill"
                size: 14
                color: ThemeManager.secondaryLabel
            }
            background: Item {}
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
