import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme
import Norvane.Notes

// A note edited as plain Markdown, styled as it is typed. `text` comes from the host; the user's
// edits come back through textEdited with the whole raw text. The toolbar's `controller`
// receives the editing area.
Item {
    id: editor

    property string text
    property MarkdownEditorController controller
    property real textScale: 1
    property color ink: ThemeManager.ink
    property color accent: ThemeManager.accent
    readonly property alias area: area

    signal textEdited(string text)

    function register() {
        if (controller)
            controller.textArea = area
    }
    onControllerChanged: register()
    Component.onCompleted: register()

    LiveEditorModel {
        id: model
        textArea: area
        text: editor.text
        scale: editor.textScale
        ink: editor.ink
        accent: editor.accent
        marker: ThemeManager.dark ? Qt.rgba(1, 1, 1, 0.25) : Qt.rgba(0, 0, 0, 0.26)
        onTextEdited: (text) => editor.textEdited(text)
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick

        TextArea.flickable: TextArea {
            id: area
            objectName: "editorArea"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            persistentSelection: true
            leftPadding: 8
            rightPadding: 8
            topPadding: 10
            bottomPadding: 10
            background: null
            color: editor.ink
            font.pixelSize: Math.max(1, Math.round(14 * editor.textScale))
            selectionColor: Qt.rgba(editor.accent.r, editor.accent.g, editor.accent.b, 0.3)
            selectedTextColor: editor.ink
        }
    }

    ThemedScrollBar {
        flickable: flick
    }
}
