import QtQuick
import Norvane.Theme
import Norvane.Detail

// The meeting page of a published meeting whose note changed since, with its share menu open
// after an update that failed (sharing is not configured here).
MeetingDetailView {
    id: page

    meetingID: "2026-03-07_10-00-00"

    NoteExportDialogs {
        id: exports
        markdown: page.model.savedAINote
    }

    ShareMenu {
        id: menu
        model: page.model
        exports: exports
        x: page.width - width - 40
        y: 118
    }

    // After the page's own load.
    Component.onCompleted: Qt.callLater(function() {
        page.model.sharing.publish(page.model.savedAINote)
        menu.open()
    })
}
