import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Home

// A promise or a subject of an earlier meeting, opening its note; or a phrase.
Item {
    id: memory

    required property HomeViewModel model
    readonly property color pillColor: model.memoryHasColor ? model.memoryColor
        : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.45)

    implicitHeight: model.hasMemory ? line.implicitHeight : phrase.implicitHeight

    AbstractButton {
        id: line
        objectName: "homeMemory"
        visible: memory.model.hasMemory
        width: parent.width
        implicitHeight: Math.max(memoryText.implicitHeight, pill.implicitHeight)
        Accessible.name: memory.model.memoryText
        onClicked: memory.model.openMemory()

        contentItem: Item {
            Rectangle {
                id: pill
                implicitWidth: pillText.implicitWidth + 14
                implicitHeight: pillText.implicitHeight + 4
                width: implicitWidth
                height: implicitHeight
                radius: height / 2
                color: Qt.rgba(memory.pillColor.r, memory.pillColor.g, memory.pillColor.b, 0.12)
                Text {
                    id: pillText
                    anchors.centerIn: parent
                    text: memory.model.memorySource
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.caption
                    font.weight: Font.Medium
                    color: memory.pillColor
                }
            }
            Text {
                id: memoryText
                x: pill.width + 7
                width: parent.width - x - 20
                text: memory.model.memoryText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.body
                color: line.hovered ? Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.85)
                                    : ThemeManager.secondaryLabel
            }
            IconImage {
                x: memoryText.x + Math.min(memoryText.implicitWidth, memoryText.width) + 7
                y: 3
                name: Icons.name("chevron.right")
                sourceSize: Qt.size(9, 9)
                color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b,
                               line.hovered ? 0.9 : 0.45)
            }
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        QuickHelp {
            text: qsTr("Apri la nota su questo punto")
        }
    }

    Row {
        id: phrase
        visible: !memory.model.hasMemory
        width: parent.width
        spacing: 8
        Text {
            text: "\u201C"
            font.family: "Noto Serif"
            font.pixelSize: Fonts.title2
            color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.6)
        }
        Text {
            objectName: "homePhrase"
            width: parent.width - 24
            anchors.verticalCenter: parent.verticalCenter
            text: memory.model.phrase
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.body
            font.italic: true
            color: ThemeManager.secondaryLabel
        }
    }
}
