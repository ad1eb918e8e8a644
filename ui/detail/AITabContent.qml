import QtQuick
import Norvane.Detail

// The "Riassunto" tab: the transcribing panel first, then the failed-transcription panel, then the
// too-short panel, else the note.
Loader {
    id: root

    required property MeetingDetailViewModel model

    sourceComponent: [note, transcribing, insufficient, failed][model.aiContent]

    Component {
        id: note
        AINoteTab { model: root.model }
    }
    Component {
        id: transcribing
        Item {
            TranscribingPanel {
                width: parent.width
                height: implicitHeight
            }
        }
    }
    Component {
        id: failed
        Item {
            TranscriptionFailedPanel {
                width: parent.width
                model: root.model
            }
        }
    }
    Component {
        id: insufficient
        Item {
            InsufficientNotePanel {
                width: parent.width
                model: root.model
            }
        }
    }
}
