import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Home

// The pre-call brief sheet, for a calendar event (eventID) or a meeting (meetingID). Each
// opening builds its own model, so nothing of a closed sheet survives but what it saved.
Popup {
    id: sheet

    property string eventID: ""
    property string meetingID: ""
    property string initialIntent: ""
    // The meeting store; the shared one unless given.
    property QtObject store: null
    // The calendar the event comes from; the shared one unless given.
    property QtObject calendar: null
    readonly property BriefViewModel model: content.item ? content.item.model : null

    // The brief was saved into that meeting's personal notes; the sheet closes first.
    signal used(string meetingID)

    // Where the last save went, told once the sheet is closed.
    property string savedInto: ""

    objectName: "briefSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 560
    height: 600
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        color: ThemeManager.background
        radius: 12
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)
    }

    onAboutToShow: savedInto = ""
    onClosed: {
        if (savedInto.length > 0) {
            const id = savedInto
            savedInto = ""
            used(id)
        }
    }

    // By address, so that the brief's own files are read when it is first opened.
    contentItem: Loader {
        id: content
        active: sheet.visible
        onActiveChanged: if (active) setSource(Qt.resolvedUrl("BriefSheetContent.qml"), {
            eventID: sheet.eventID,
            meetingID: sheet.meetingID,
            initialIntent: sheet.initialIntent,
            store: sheet.store,
            calendar: sheet.calendar
        })
    }

    Connections {
        target: content.item
        function onCloseRequested() { sheet.close() }
        function onUsed(id) {
            sheet.savedInto = id
            sheet.close()
        }
    }
}
