import QtQuick
import Norvane.Theme
import Norvane.Notes
import Norvane.Detail

// A note rendered with the page's line actions: each edit writes the page's drafts first and
// then has the store edit the file.
MarkdownNotes {
    id: view

    required property MeetingDetailViewModel model
    required property string file

    selectable: true
    highlight: view.model.highlightTerms
    // Read when a picker opens: the names are not needed to show the note.
    ownerNames: view.renderModel.ownerPickerLine >= 0 ? view.model.ownerNames : []
    canonicalOwner: name => view.model.canonicalOwner(name)
    toggleEnabled: true
    dueEnabled: true
    deleteEnabled: true
    ownerEnabled: true
    onToggleTodoRequested: line => view.model.toggleTodo(view.file, line)
    onSetDueRequested: (line, date, hasTime) => date ? view.model.setDueOnLine(view.file, line, date, hasTime)
                                                     : view.model.clearDueOnLine(view.file, line)
    onDeleteTodoRequested: line => view.model.deleteTodo(view.file, line)
    onSetOwnerRequested: (line, name) => view.model.setOwnerOnLine(view.file, line, name ? name : "")
}
