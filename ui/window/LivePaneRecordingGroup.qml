import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Window

// What shows only while capture runs: the source tags, the waveform, the shortcut hints and
// the notes editor.
ColumnLayout {
    id: group

    required property LivePaneModel model

    spacing: 18

    RowLayout {
        objectName: "sourceTags"
        spacing: 10

        Repeater {
            model: group.model.sourceTags
            delegate: LiveSourceCapsule {
                required property var modelData
                symbol: modelData.symbol
                label: modelData.label
                active: modelData.active
            }
        }
    }

    LiveWaveformCard {
        Layout.fillWidth: true
        meter: group.model.meter
    }

    LiveShortcutsHint {}

    LiveNotesEditor {
        Layout.fillWidth: true
        Layout.fillHeight: true
        recorder: group.model.recorder
        fontPixelSize: group.model.notesPixelSize
    }
}
