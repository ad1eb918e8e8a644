import QtQuick
import Norvane.Theme
import Norvane.Notes
import Norvane.NotesGallery

// The history sheet over three kept versions, the newest selected.
NoteHistorySheet {
    meetingID: NotesFixtures.meeting()
    file: "notes.md"
    current: "# Riunione budget Q2\n\nTesto che sto scrivendo.\n"
}
