import QtQuick
import Norvane.Theme

// The session's AI note, read-only and selectable, until the note renderer takes its place.
TextEdit {
    objectName: "noteText"
    textFormat: TextEdit.PlainText
    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    font.pixelSize: Fonts.body
    color: ThemeManager.ink
    selectionColor: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.3)
    selectedTextColor: ThemeManager.ink
}
