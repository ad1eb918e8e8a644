import QtQuick
import Norvane.Notes
import Norvane.Theme

// A row's styled text. The document is filled by StyledTextFormatter from the row's runs as
// plain text with our own formats: the note is never read as HTML, and a link opens only
// after the formatter's check of its address. The time labels are chips where they stand,
// which play the recording from there when `timesPlay` is on.
TextEdit {
    id: edit

    property styledLine styled
    property color linkColor: ThemeManager.accent
    property real lineGap: 0
    property bool timesPlay: false

    signal timeActivated(real seconds)

    readOnly: true
    selectByMouse: false
    activeFocusOnPress: selectByMouse
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    selectionColor: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.3)
    selectedTextColor: color

    StyledTextFormatter {
        id: formatter
        document: edit.textDocument
        line: edit.styled
        linkColor: edit.linkColor
        lineSpacing: edit.lineGap
        timesPlay: edit.timesPlay
        timePixelSize: edit.font.pixelSize * 11 / 14
    }

    onLinkActivated: (link) => {
        const seconds = formatter.timeOf(link)
        if (seconds >= 0)
            edit.timeActivated(seconds)
        else
            formatter.openLink(link)
    }

    // The text lets hover through to the row and the renderer around it, which follow the
    // pointer; the link under the pointer is looked up from where the pointer is.
    HoverPassThrough {
        target: edit
    }
    HoverHandler {
        id: hover
        cursorShape: hovered && edit.linkAt(point.position.x, point.position.y).length > 0 ? Qt.PointingHandCursor
                     : edit.selectByMouse ? Qt.IBeamCursor : Qt.ArrowCursor
    }
}
