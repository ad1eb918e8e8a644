import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes

// One notebook entry: the self-review badge, title, date, the rendered note, and its actions:
// export, move into a project or the library, move to the trash.
Rectangle {
    id: card

    property string title
    property string dateText
    property string text
    property bool isDebrief: false
    property string fileName
    property var projects: []

    signal moveToProject(string name)
    signal moveToArchive()
    signal moveToTrash()

    implicitHeight: column.implicitHeight + 44
    radius: 12
    color: ThemeManager.card
    border.width: 1
    border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)

    Column {
        id: column
        x: 22
        y: 22
        width: card.width - 44
        spacing: 10

        Rectangle {
            objectName: "debriefBadge"
            visible: card.isDebrief
            width: badge.implicitWidth + 18
            height: badge.implicitHeight + 6
            radius: height / 2
            color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.12)

            IconLabel {
                id: badge
                anchors.centerIn: parent
                spacing: 4
                icon.name: Icons.name("scope")
                icon.width: 10
                icon.height: 10
                icon.color: ThemeManager.accent
                text: qsTr("Mettiti in discussione")
                font.pixelSize: Fonts.caption
                font.weight: Font.DemiBold
                color: ThemeManager.accent
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.family: "Noto Serif"
            font.pixelSize: Fonts.title
            font.bold: true
            color: ThemeManager.ink
            text: card.title
        }
        Text {
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
            text: card.dateText
        }
        Item {
            visible: card.text.length > 0
            width: parent.width
            height: visible ? notes.implicitHeight + 6 : 0

            MarkdownNotes {
                id: notes
                objectName: "taccuinoNotes"
                y: 6
                width: parent.width
                text: card.text
                selectable: true
            }
        }
        Item {
            width: parent.width
            height: 29

            Rectangle {
                y: 16
                width: parent.width
                height: 1
                color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
            }
        }
        RowLayout {
            width: parent.width
            spacing: 20

            TextExportMenu {
                body: card.text
                title: card.title
                date: card.dateText
                name: card.fileName
            }
            ToolButton {
                id: moveButton
                objectName: "moveToProjectButton"
                flat: true
                icon.name: Icons.name("folder")
                icon.color: ThemeManager.accent
                icon.width: 14
                icon.height: 14
                text: qsTr("Sposta in un progetto")
                font.pixelSize: Fonts.callout
                palette.buttonText: ThemeManager.accent
                onClicked: moveMenu.popup(moveButton, 0, moveButton.height)

                QuickHelp {
                    text: qsTr("Sposta la nota in un progetto")
                    leading: true
                }
                ThemedMenu {
                    id: moveMenu
                    objectName: "moveToProjectMenu"

                    Instantiator {
                        model: card.projects
                        delegate: ThemedMenuItem {
                            required property string modelData
                            text: modelData
                            onTriggered: card.moveToProject(modelData)
                        }
                        onObjectAdded: (index, object) => moveMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => moveMenu.removeItem(object)
                    }
                    MenuSeparator {
                        visible: card.projects.length > 0
                        height: visible ? implicitHeight : 0
                    }
                    ThemedMenuItem {
                        text: qsTr("Nessun progetto (archivio)")
                        onTriggered: card.moveToArchive()
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "moveToTrashButton"
                flat: true
                icon.name: Icons.name("trash")
                icon.color: ThemeManager.accent
                icon.width: 14
                icon.height: 14
                text: qsTr("Sposta nel cestino")
                font.pixelSize: Fonts.callout
                palette.buttonText: ThemeManager.accent
                onClicked: card.moveToTrash()

                QuickHelp {
                    text: qsTr("Sposta la nota nel cestino")
                    trailing: true
                }
            }
        }
    }
}
