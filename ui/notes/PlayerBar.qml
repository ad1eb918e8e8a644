import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Notes

// The recording's player: play/pause, elapsed time, the waveform scrubber and the total time.
// Its controls are off until the file is ready.
Item {
    id: bar

    required property AudioPlayerController player

    implicitHeight: 40 + 24

    SoftCardShadow {
        anchors.fill: parent
        cornerRadius: 14
        hovering: hover.hovered
    }
    HoverHandler {
        id: hover
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
    }

    Row {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 28
        spacing: 14

        T.AbstractButton {
            id: playButton
            objectName: "playButton"
            width: 40
            height: 40
            enabled: bar.player.ready
            Accessible.name: bar.player.isPlaying ? qsTr("Pausa") : qsTr("Riproduci")
            onClicked: bar.player.togglePlay()
            contentItem: Item {}
            background: Rectangle {
                radius: 20
                color: bar.player.ready ? ThemeManager.accent
                                        : Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.18)
                IconImage {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: bar.player.isPlaying ? 0 : 1
                    width: 15
                    height: 15
                    name: Icons.name(bar.player.isPlaying ? "pause.fill" : "play.fill")
                    color: "white"
                }
            }
        }

        Text {
            objectName: "elapsedLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(34, implicitWidth)
            horizontalAlignment: Text.AlignRight
            text: bar.player.timeLabel(bar.player.currentTime)
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
        }

        WaveformScrubber {
            id: scrubber
            objectName: "scrubber"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - playButton.width - 2 * 34 - 3 * 14 - 8
            height: 34
            visible: !bar.player.noOutput
            enabled: bar.player.ready
            samples: bar.player.waveform
            progress: bar.player.progress
            onSeek: (fraction) => bar.player.seekFraction(fraction)
        }

        // In the scrubber's place, where the play was pressed.
        Text {
            objectName: "noOutputLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: scrubber.width
            visible: bar.player.noOutput
            text: qsTr("Nessuna uscita audio: avvia il server audio (PipeWire o PulseAudio) e premi di nuovo Riproduci.")
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: Fonts.caption
            color: ThemeManager.systemRed
        }

        Text {
            objectName: "totalLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(34, implicitWidth)
            text: bar.player.timeLabel(bar.player.duration)
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
        }
    }
}
