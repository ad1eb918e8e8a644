import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Norvane.Theme
import Norvane.Actions

// The owner control of a row: the owner's avatar and name (the user as "Tu", in the accent),
// " + n" for further owners, or the dashed "Assegna" chip. Pressing it opens the owner picker.
AbstractButton {
    id: chip

    required property ActionRowModel rowModel
    readonly property real textScale: ThemeManager.textScale
    readonly property color tone: rowModel.ownerIsMe ? ThemeManager.accent
        : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.6)
    readonly property color faint: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.4)

    objectName: "ownerChip"
    leftPadding: 7
    rightPadding: 7
    topPadding: 3
    bottomPadding: 3
    baselineOffset: topPadding + (contentItem ? contentItem.baselineOffset : 0)
    Accessible.name: rowModel.ownerHelp
    onClicked: rowModel.showOwnerPicker = true

    contentItem: Row {
        spacing: chip.rowModel.hasOwner ? 5 : 4
        baselineOffset: label.y + label.baselineOffset

        Rectangle {
            visible: chip.rowModel.hasOwner
            anchors.verticalCenter: parent.verticalCenter
            width: 16 * chip.textScale
            height: width
            radius: width / 2
            color: chip.tone

            Text {
                anchors.centerIn: parent
                text: chip.rowModel.ownerInitial
                textFormat: Text.PlainText
                font.pixelSize: 9 * chip.textScale
                font.weight: Font.Bold
                color: "white"
            }
        }
        Symbol {
            visible: !chip.rowModel.hasOwner
            anchors.verticalCenter: parent.verticalCenter
            symbolName: "person.badge.plus"
            size: 9 * chip.textScale
            color: chip.faint
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: chip.rowModel.hasOwner
                ? chip.rowModel.ownerShown + (chip.rowModel.ownerExtra > 0 ? " + " + chip.rowModel.ownerExtra : "")
                : qsTr("Assegna")
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.pixelSize: Fonts.caption * chip.textScale
            font.weight: Font.Medium
            color: chip.rowModel.hasOwner ? chip.tone : chip.faint
        }
    }

    background: Item {
        Rectangle {
            visible: chip.rowModel.hasOwner
            anchors.fill: parent
            radius: height / 2
            color: chip.rowModel.ownerIsMe
                ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.12)
                : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.05)
        }
        // The dashed outline of "Assegna" only: most rows show an owner.
        Loader {
            anchors.fill: parent
            active: !chip.rowModel.hasOwner
            sourceComponent: Shape {
                ShapePath {
                    strokeColor: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.15)
                    strokeWidth: 1
                    strokeStyle: ShapePath.DashLine
                    dashPattern: [3, 2]
                    fillColor: "transparent"
                    startX: (chip.height - 1) / 2 + 0.5
                    startY: 0.5
                    PathLine { x: chip.width - 0.5 - (chip.height - 1) / 2; y: 0.5 }
                    PathArc {
                        x: chip.width - 0.5 - (chip.height - 1) / 2; y: chip.height - 0.5
                        radiusX: (chip.height - 1) / 2; radiusY: radiusX
                    }
                    PathLine { x: (chip.height - 1) / 2 + 0.5; y: chip.height - 0.5 }
                    PathArc {
                        x: (chip.height - 1) / 2 + 0.5; y: 0.5
                        radiusX: (chip.height - 1) / 2; radiusY: radiusX
                    }
                }
            }
        }
    }

    // The row's own handler shows the pointing hand over the whole row.
    QuickHelp {
        text: chip.rowModel.ownerHelp
    }
    FocusRing {}
}
