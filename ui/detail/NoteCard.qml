import QtQuick
import Norvane.Theme

// The scrolling card a rendered note, the transcript or the conversation sits in.
Rectangle {
    id: card

    default property alias content: column.data
    readonly property Flickable flickable: scroll.flickable

    radius: 16
    color: ThemeManager.card
    border.width: 1
    border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
    clip: true

    ThemedScrollView {
        id: scroll
        anchors.fill: parent
        anchors.margins: 1

        Column {
            id: column
            x: 28
            y: 28
            width: scroll.contentWidth - 56
            spacing: 18
            // The bottom padding, kept inside the scrolled height.
            bottomPadding: 28
        }
    }
}
