import QtQuick
import Norvane.Theme
import Norvane.Detail

// The card of a rendered note of the page: the note's rows are the card's scroll view, so a
// long note makes only the rows in view, and `below` follows its last row.
Rectangle {
    id: card

    required property MeetingDetailViewModel model
    required property string file
    property string text
    property int focusLine: -1
    property bool seekEnabled: false
    property Component below: null
    // The object name of the renderer inside.
    property string notesName: ""
    readonly property alias notes: note

    signal seekRequested(real seconds)

    radius: 16
    color: ThemeManager.card
    border.width: 1
    border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
    clip: true

    NoteView {
        id: note
        objectName: card.notesName
        anchors.fill: parent
        anchors.margins: 1
        scrolls: true
        inset: 27
        model: card.model
        file: card.file
        text: card.text
        focusLine: card.focusLine
        seekEnabled: card.seekEnabled
        footer: card.below
        onSeekRequested: seconds => card.seekRequested(seconds)
    }
}
