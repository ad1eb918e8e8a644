import QtQuick
import Norvane.Theme
import Norvane.Notes
import Norvane.NotesGallery

// The toolbar above a live editor holding every styled element.
Rectangle {
    color: ThemeManager.background

    MarkdownEditorController {
        id: controller
    }

    Column {
        x: 20
        y: 16
        width: parent.width - 40
        spacing: 8

        FormattingToolbar {
            width: parent.width
            controller: controller
        }
        LiveEditor {
            width: parent.width
            height: 520
            controller: controller
            textScale: TextScale.factor(ThemeManager.textSize)
            text: NotesFixtures.styledNote()
        }
    }
}
