import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The AI note rendered in its card, what to do when there is none yet, or the editor. The
// editor is read-only while the note is being written anew, so nothing typed is overwritten,
// and over a file that cannot be read.
Item {
    id: root

    required property MeetingDetailViewModel model
    // 0 the note, 1 no key, 2 no transcript, 3 not generated yet.
    readonly property int empty: model.aiEmptyArea

    // The note: its rows scroll, with the hand-written actions, "Aggiungi azione" and the
    // closing card after the last one.
    NoteListCard {
        anchors.fill: parent
        visible: root.model.drafts.aiPreview && root.empty === 0
        notesName: "aiNotesView"
        model: root.model
        file: "notes.md"
        text: root.model.drafts.aiNotesDraft
        focusLine: root.model.aiFocusLine
        seekEnabled: root.model.hasAudio
        onSeekRequested: seconds => root.model.playAt(seconds)
        below: Column {
            x: 28
            width: ListView.view ? ListView.view.width - 56 : 0
            topPadding: 18
            bottomPadding: 28

            // Made once the note has been drawn: below it, they shift nothing when they come.
            Loader {
                width: parent.width
                active: root.model.shown
                sourceComponent: Column {
                    spacing: 18

                    Loader {
                        width: parent.width
                        active: root.model.manualActionsText.length > 0
                        visible: active
                        sourceComponent: ManualActionsView {
                            objectName: "manualActionsView"
                            model: root.model
                        }
                    }
                    AddActionRow {
                        objectName: "addActionRow"
                        model: root.model
                    }
                    CloseMeetingCard {
                        objectName: "closeMeetingCard"
                        width: parent.width
                        model: root.model
                        notes: root.model.drafts.aiNotesDraft
                        transcript: root.model.shownTranscript
                    }
                }
            }
        }
    }

    // What to do when there is no note yet; made only then.
    Loader {
        anchors.fill: parent
        active: root.model.drafts.aiPreview && root.empty !== 0
        sourceComponent: NoteCard {
            Text {
                objectName: "aiEmptyText"
                width: parent.width
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.body
                color: ThemeManager.secondaryLabel
                text: ["",
                    qsTr("Aggiungi la chiave AI dalle Impostazioni per generare le note."),
                    qsTr("Nessuna trascrizione: registra o importa un audio, poi genera le note."),
                    qsTr("Note non ancora generate.")][root.empty]
            }
            SoftButton {
                objectName: "aiEmptySettings"
                visible: root.empty === 1
                text: qsTr("Apri le impostazioni AI")
                onClicked: SettingsLink.open("ai")
            }
            Button {
                objectName: "generateButton"
                visible: root.empty === 3
                highlighted: true
                icon.name: Icons.name("sparkles")
                text: qsTr("Genera il riassunto")
                enabled: !root.model.generatingNotes
                onClicked: root.model.regeneration.regenerateShown()
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: !root.model.drafts.aiPreview
        sourceComponent: NoteEditorCard {
            model: root.model
            note: 1
            readOnly: root.model.aiReadOnly || root.model.drafts.aiUnreadable
        }
    }
}
