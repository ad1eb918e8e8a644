import QtQuick
import Norvane.Theme
import Norvane.Notes
import Norvane.Detail

// The to-dos written by hand in "mynotes.md" that the AI note does not hold, marked "a mano".
// Each row edits its own line of the personal notes.
MarkdownNotes {
    id: view

    required property MeetingDetailViewModel model

    visible: text.length > 0
    text: view.model.manualActionsText
    todoBadge: qsTr("a mano")
    selectable: true
    highlight: view.model.highlightTerms
    // Read when a picker opens: the names are not needed to show the note.
    ownerNames: view.renderModel.ownerPickerLine >= 0 ? view.model.ownerNames : []
    canonicalOwner: name => view.model.canonicalOwner(name)
    toggleEnabled: true
    dueEnabled: true
    deleteEnabled: true
    ownerEnabled: true
    onToggleTodoRequested: row => view.model.manualToggle(row)
    onSetDueRequested: (row, date, hasTime) => date ? view.model.manualSetDue(row, date, hasTime)
                                                    : view.model.manualClearDue(row)
    onDeleteTodoRequested: row => view.model.manualDelete(row)
    onSetOwnerRequested: (row, name) => view.model.manualSetOwner(row, name ? name : "")
}
