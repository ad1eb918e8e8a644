import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes
import Norvane.Detail

// The transcript tab: its toolbar, then either the player over the timed segments, or the
// player bar (or why the audio is not here) above the card with the raw or formatted text,
// or the card that says there is none.
Item {
    id: root

    required property MeetingDetailViewModel model

    readonly property bool synced: model.transcript.transcriptView === 1

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        TranscriptToolbar {
            Layout.fillWidth: true
            visible: root.model.transcript.transcriptView !== 0
            model: root.model
        }

        // Made anew when what it plays or shows changes; it stops its player when it goes.
        Loader {
            id: player
            objectName: "transcriptPlayer"
            readonly property bool wanted: root.synced || root.model.transcript.aboveCard === 1
            readonly property string key: wanted ? (root.synced ? "synced|" : "bar|") + root.model.transcript.playerAudioPath : ""
            Layout.fillWidth: true
            Layout.fillHeight: root.synced
            active: false
            onKeyChanged: {
                active = false
                active = key.length > 0
            }
            Component.onCompleted: active = key.length > 0
            sourceComponent: SyncedTranscriptPlayer {
                audioPath: root.model.transcript.playerAudioPath
                folder: root.synced ? root.model.transcript.meetingFolder : ""
                highlightTerms: root.model.highlightTerms
                meetingID: root.model.meetingID
            }
        }

        RowLayout {
            objectName: "audioHeldElsewhere"
            visible: !root.synced && root.model.transcript.aboveCard === 2
            spacing: 6
            IconImage {
                name: Icons.name("exclamationmark.icloud")
                sourceSize: Qt.size(Fonts.callout, Fonts.callout)
                color: ThemeManager.secondaryLabel
            }
            Text {
                text: qsTr("L'audio è rimasto sul dispositivo che ha registrato: lì lo spazio di sincronizzazione è pieno.")
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
            }
        }

        NoteCard {
            objectName: "transcriptCard"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !root.synced

            TextEdit {
                id: transcriptText
                objectName: "transcriptText"
                width: parent.width
                visible: root.model.transcript.transcriptView !== 0
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.pixelSize: 14 * ThemeManager.textScale
                color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.85)
                selectionColor: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.3)
                selectedTextColor: color
                HighlightedTextFormatter {
                    document: transcriptText.textDocument
                    text: transcriptText.visible ? root.model.shownTranscript : ""
                    terms: root.model.highlightTerms
                }
            }
            TranscriptEmptyState {
                visible: root.model.transcript.transcriptView === 0
                model: root.model
            }
        }
    }
}
