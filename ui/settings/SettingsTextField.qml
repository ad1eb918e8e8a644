import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme

// A rounded-border text field of a page. `value` is what it shows while it is not being
// edited; edited(text) reports every keystroke.
TextField {
    id: field

    property string value

    signal edited(string text)

    implicitWidth: 320
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    font.pixelSize: Fonts.body
    color: ThemeManager.ink
    placeholderTextColor: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.35)
    selectionColor: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.35)
    selectedTextColor: ThemeManager.ink
    selectByMouse: true

    onTextEdited: edited(text)

    // Written back only while not being edited, so a value the model tidies (a split list)
    // does not move the caret under the user's fingers.
    Binding on text {
        when: !field.activeFocus
        value: field.value
        restoreMode: Binding.RestoreNone
    }

    background: Rectangle {
        radius: 6
        color: ThemeManager.card
        border.width: 1
        border.color: field.activeFocus ? ThemeManager.accent
                                        : Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.15)
    }
}
