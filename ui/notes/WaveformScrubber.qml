import QtQuick
import Norvane.Theme

// The waveform as bars coloured by progress; a press or a drag seeks to the pointer's place.
// Without samples it draws 160 low placeholder bars.
Item {
    id: scrubber

    property var samples: []
    property real progress: 0
    property color accent: ThemeManager.accent

    signal seek(real fraction)

    readonly property int bars: samples.length > 0 ? samples.length : 160
    readonly property real barWidth: Math.max((width - 2 * (bars - 1)) / Math.max(bars, 1), 1.5)
    // Narrower than 160 thin bars and their gaps: the gaps shrink, so the bars stay inside.
    readonly property real gap: bars > 1 ? Math.max(0, Math.min(2, (width - bars * barWidth) / (bars - 1))) : 2

    Row {
        anchors.centerIn: parent
        height: parent.height
        spacing: scrubber.gap

        Repeater {
            model: scrubber.bars
            Rectangle {
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: scrubber.barWidth
                height: Math.max(scrubber.height * (scrubber.samples.length > 0 ? scrubber.samples[index] : 0.12), 3)
                radius: width / 2
                color: scrubber.accent
                opacity: index / Math.max(scrubber.bars - 1, 1) <= scrubber.progress ? 0.95 : 0.22

                Behavior on height {
                    NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: scrubber.enabled
        cursorShape: Qt.PointingHandCursor
        function report(x) { scrubber.seek(Math.min(Math.max(x / Math.max(width, 1), 0), 1)) }
        onPressed: (mouse) => report(mouse.x)
        onPositionChanged: (mouse) => { if (pressed) report(mouse.x) }
    }
}
