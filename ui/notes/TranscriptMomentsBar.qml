import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Notes

// The moments marked during the call, one chip each in time order; a chip replays from
// shortly before its moment and asks for the row it lies in to be centred.
RowLayout {
    id: bar

    required property SyncedTranscriptModel transcript

    signal centreRequested(int row)

    spacing: 8

    IconImage {
        name: Icons.name("bookmark.fill")
        sourceSize: Qt.size(Fonts.caption, Fonts.caption)
        color: ThemeManager.accent
    }
    Text {
        text: qsTr("Momenti segnati in call")
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
    }
    Repeater {
        model: bar.transcript.momentChips
        delegate: T.AbstractButton {
            id: chip
            required property var modelData
            objectName: "transcriptMomentChip"
            implicitWidth: label.implicitWidth + 16
            implicitHeight: label.implicitHeight + 6
            Accessible.name: label.text
            contentItem: Item {}
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.12)
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: chip.modelData.label
                    font.pixelSize: Fonts.caption
                    font.weight: Font.Medium
                    color: ThemeManager.accent
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            onClicked: {
                const row = bar.transcript.playChip(chip.modelData.at)
                if (row >= 0)
                    bar.centreRequested(row)
            }
            QuickHelp {
                text: qsTr("Riascolta il momento (riparte da poco prima)")
                wide: true
            }
        }
    }
    Item { Layout.fillWidth: true }
}
