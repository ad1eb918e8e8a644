import QtQuick
import Norvane.Theme

// The title and the optional note of a settings row; the note wraps, never cut.
Column {
    id: texts

    property string title
    property string note

    spacing: 3

    Text {
        width: texts.width
        text: texts.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.ink
    }
    Text {
        objectName: "rowNote"
        width: texts.width
        visible: texts.note.length > 0
        text: texts.note
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
    }
}
