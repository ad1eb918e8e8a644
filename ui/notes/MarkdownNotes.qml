import QtQuick
import QtQuick.Controls
import Norvane.Notes
import Norvane.Theme

// The read-only view of a note's Markdown, one styled row per non-blank line. It never
// writes: every change on a row goes out as a request with the row's line (0-based, the
// text split at "\n", blank lines counted), and through `lineActions` into the store when
// the host gives them. A host without a request leaves its control out (the *Enabled flags).
Item {
    id: view

    property string text
    property var highlight: []
    property int focusLine: -1
    property var ownerNames: []
    property var canonicalOwner: null
    property string todoBadge: ""
    property bool selectable: false
    property Flickable flickable: null
    property NoteLineActions lineActions: null

    property bool toggleEnabled: lineActions !== null
    property bool dueEnabled: lineActions !== null
    property bool deleteEnabled: lineActions !== null
    property bool ownerEnabled: lineActions !== null
    property bool seekEnabled: false

    readonly property real textScale: ThemeManager.textScale
    readonly property real bodyIndent: 22
    readonly property alias renderModel: rows
    property real glow: 0

    signal toggleTodoRequested(int line)
    signal setDueRequested(int line, var date, bool hasTime)
    signal deleteTodoRequested(int line)
    signal setOwnerRequested(int line, var name)
    signal seekRequested(real seconds)

    function inkAt(opacity) { return Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, opacity) }
    function accentAt(opacity) {
        return Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, opacity)
    }

    function toggleTodo(line) {
        toggleTodoRequested(line)
        if (lineActions)
            lineActions.toggle(line)
    }
    function setDue(line, date, hasTime) {
        setDueRequested(line, date, hasTime)
        if (lineActions)
            lineActions.setDue(line, date, hasTime)
    }
    function setOwner(line, name) {
        setOwnerRequested(line, name)
        if (lineActions)
            lineActions.setOwner(line, name)
    }
    function openOwnerPicker(line, button, owner) {
        rows.openOwnerPicker(line)
        popovers.active = true
        popovers.item.openOwner(line, button, owner)
    }
    function openDatePicker(line, button, date, hasTime) {
        rows.openDatePicker(line)
        popovers.active = true
        popovers.item.openDate(line, button, date, hasTime)
    }
    function openRowMenu(line) {
        rowMenu.active = true
        rowMenu.item.line = line
        rowMenu.item.popup()
    }

    // The one row under the pointer, found from where the pointer is: rows rebuilt under a
    // still pointer (a tick, a deletion) or moved by a scroll follow at once, and no row keeps
    // its controls after the pointer left it.
    function trackHover() {
        if (!rowHover.hovered) {
            rows.enterRow(-1)
            return
        }
        const at = column.mapFromItem(null, rowHover.point.scenePosition.x, rowHover.point.scenePosition.y)
        const row = column.childAt(at.x, at.y)
        rows.enterRow(row && row.kind === "todo" ? row.line : -1)
    }

    implicitHeight: column.implicitHeight

    HoverHandler {
        id: rowHover
        onHoveredChanged: view.trackHover()
        onPointChanged: view.trackHover()
    }
    Connections {
        target: view.flickable
        function onContentYChanged() { view.trackHover() }
    }
    Connections {
        target: rows
        function onModelReset() { Qt.callLater(view.trackHover) }
        function onRowsInserted() { Qt.callLater(view.trackHover) }
        function onRowsRemoved() { Qt.callLater(view.trackHover) }
        function onDataChanged() { Qt.callLater(view.trackHover) }
    }

    NoteRenderModel {
        id: rows
        text: view.text
        highlight: view.highlight
        onDeleteRequested: (line) => {
            view.deleteTodoRequested(line)
            if (view.lineActions)
                view.lineActions.remove(line)
        }
    }

    Column {
        id: column
        width: view.width
        spacing: 18

        Repeater {
            id: rowRepeater
            model: rows
            delegate: NoteRowDelegate {
                notes: view
                width: column.width
            }
        }
    }

    // The popovers, the confirmation and the row menu are built on first use: most notes are
    // only read, and a page is built for every selection.
    Loader {
        id: popovers
        active: false
        sourceComponent: NotePopovers {
            notes: view
        }
    }

    Loader {
        id: deleteDialog
        readonly property bool wanted: rows.deleteConfirmLine >= 0
        active: false
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        sourceComponent: NoteDeleteDialog {
            notes: view
        }
    }

    Loader {
        id: rowMenu
        active: false
        sourceComponent: Menu {
            id: menu
            property int line: -1
            MenuItem {
                text: qsTr("Elimina azione")
                icon.name: Icons.name("trash")
                onTriggered: rows.askDelete(menu.line)
            }
        }
    }

    NoteFocusPulse {
        id: pulse
        notes: view
        repeater: rowRepeater
    }

    Component.onCompleted: if (focusLine >= 0) pulse.start()
}
