import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// A name variant of a person, with the button that makes it a person of its own again.
Rectangle {
    id: chip

    required property PeopleViewModel viewModel
    property string alias

    implicitWidth: row.implicitWidth + 14
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.048)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.alias
            textFormat: Text.PlainText
            font.pixelSize: Fonts.caption * ThemeManager.textScale
            color: ThemeManager.secondaryLabel
        }
        AbstractButton {
            objectName: "unmergeAlias"
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: qsTr("Separa: torna a essere una persona a sé")
            onClicked: chip.viewModel.unmerge(chip.alias)
            contentItem: Symbol {
                symbolName: "xmark"
                size: 8
                color: ThemeManager.secondaryLabel
            }
            background: Item {}
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
            QuickHelp {
                text: qsTr("Separa: torna a essere una persona a sé")
                wide: true
            }
        }
    }
}
