import QtQuick
import Norvane.Theme

Column {
    spacing: 14
    width: parent.width

    DashedDivider {
        width: parent.width
    }

    Row {
        spacing: 14

        Repeater {
            model: FolderColors.names

            Row {
                id: colour
                required property string modelData
                spacing: 4

                ProjectColorDot {
                    anchors.verticalCenter: parent.verticalCenter
                    colorName: colour.modelData
                }
                Text {
                    text: FolderColors.label(colour.modelData)
                    font.pixelSize: Fonts.callout
                    color: ThemeManager.ink
                }
            }
        }
    }

    DashedDivider {
        width: parent.width
    }

    Row {
        spacing: 18

        Repeater {
            model: [0, 59.5, 245, 3599.4, 3723]

            Text {
                required property real modelData
                text: ClockText.clockString(modelData)
                font.pixelSize: Fonts.body
                color: ThemeManager.ink
            }
        }
    }

    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: "Testo della nota alla dimensione scelta: le viste che la seguono scalano i propri caratteri."
        font.pixelSize: [13, 14, 16, 18][ThemeManager.textSize]
        color: ThemeManager.ink
    }
}
