import QtQuick
import QtQuick.Controls
import Norvane.Theme

Row {
    spacing: 24

    // Chips wrap in a 300-point flow with 6 points of spacing.
    Rectangle {
        width: 320
        height: 170
        radius: 8
        color: ThemeManager.card

        FlowLayout {
            x: 10
            y: 10
            width: 300
            spacing: 6

            Repeater {
                model: ["Riunione di lunedì", "Budget", "Piano Q3", "Revisione del progetto", "Cliente", "Note", "Sintesi finale"]

                Rectangle {
                    required property string modelData
                    implicitWidth: chip.implicitWidth + 16
                    implicitHeight: chip.implicitHeight + 8
                    radius: height / 2
                    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.14)

                    Text {
                        id: chip
                        anchors.centerIn: parent
                        text: parent.modelData
                        font.pixelSize: Fonts.callout
                        color: ThemeManager.accent
                    }
                }
            }
        }
    }

    // The themed bar, scrolled once so it shows.
    ThemedScrollView {
        id: themed
        width: 200
        height: 170

        Column {
            Repeater {
                model: 20
                Text {
                    required property int index
                    text: "Riga " + (index + 1)
                    font.pixelSize: Fonts.body
                    color: ThemeManager.ink
                }
            }
        }
        Component.onCompleted: Qt.callLater(() => themed.contentY = 60)
    }

    // The ordinary bar of a list.
    ListView {
        width: 200
        height: 170
        clip: true
        model: 30
        delegate: Text {
            required property int index
            text: "Voce " + (index + 1)
            font.pixelSize: Fonts.body
            color: ThemeManager.ink
        }
        ScrollBar.vertical: TintedScrollBar {
            policy: ScrollBar.AlwaysOn
        }
    }
}
