import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Detail

// A plain editor of one draft. Text reaches the model only from the user's edits: the
// editor's own rewriting of what it was given (no-break spaces, U+2028, CRLF) is not an edit.
ScrollView {
    id: root

    required property MeetingDetailViewModel model
    required property int note // 0 the personal notes, 1 the AI note
    readonly property string draft: note === 0 ? model.personalNotes : model.aiNotesDraft

    property bool loading: false

    // The text wraps at the view's width; the editor's own width never feeds back into it.
    contentWidth: availableWidth

    function load() {
        loading = true
        const position = area.cursorPosition
        area.text = draft
        area.cursorPosition = Math.min(position, area.length)
        model.editorLoaded(note, area.text)
        loading = false
    }

    Component.onCompleted: load()

    Connections {
        target: root.model
        function onDraftReplaced(which) {
            if (which === root.note)
                root.load()
        }
    }

    TextArea {
        id: area
        objectName: "noteEditor"
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        font.pixelSize: [12.6, 14, 17.08, 21][ThemeManager.textSize]
        color: ThemeManager.ink
        background: null
        onTextChanged: if (!root.loading) root.model.editorEdited(root.note, text)
    }
}
