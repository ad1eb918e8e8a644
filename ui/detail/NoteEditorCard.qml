import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes
import Norvane.Detail

// The formatting toolbar over the live editor of one draft.
ColumnLayout {
    id: root

    required property MeetingDetailViewModel model
    required property int note // 0 the personal notes, 1 the AI note
    property bool readOnly: false
    // What the editor makes of the draft it is given (line endings, no-break spaces) is no
    // edit: the model learns that form before it hears of any edit.
    property bool ready: false

    function loaded() {
        model.drafts.editorLoaded(note, editor.area.text)
    }

    Connections {
        target: root.model.drafts
        function onDraftReplaced(which) {
            if (which === root.note)
                root.loaded()
        }
    }

    spacing: 6

    MarkdownEditorController {
        id: controller
    }

    FormattingToolbar {
        Layout.alignment: Qt.AlignHCenter
        controller: controller
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        radius: 12
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
        clip: true

        LiveEditor {
            id: editor
            anchors.fill: parent
            anchors.margins: 1
            text: root.note === 0 ? root.model.drafts.personalNotes : root.model.drafts.aiNotesDraft
            controller: controller
            textScale: ThemeManager.textScale
            onTextEdited: text => { if (root.ready) root.model.drafts.editorEdited(root.note, text) }
            Component.onCompleted: {
                area.objectName = "noteEditor"
                area.readOnly = Qt.binding(() => root.readOnly)
                root.loaded()
                root.ready = true
            }
        }
    }
}
