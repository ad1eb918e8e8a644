import QtQuick
import QtQuick.Controls
import Norvane.Notes
import Norvane.Theme

// The read-only view of a note's Markdown, one styled row per non-blank line. It never
// writes: every change on a row goes out as a request with the row's line (0-based, the
// text split at "\n", blank lines counted), and through `lineActions` into the store when
// the host gives them. A host without a request leaves its control out (the *Enabled flags).
//
// The rows are a ListView over the render model. Set in a host's column, the renderer is as
// high as its rows; with `scrolls` it is the scroll view itself, fills its place and makes only
// the rows in view (a long note), with `footer` after the last row.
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

    // The renderer is its own scroll view; `inset` pads its rows left, right and above, and
    // `footer` follows the last row.
    property bool scrolls: false
    property real inset: 0
    property Component footer: null

    property bool toggleEnabled: lineActions !== null
    property bool dueEnabled: lineActions !== null
    property bool deleteEnabled: lineActions !== null
    property bool ownerEnabled: lineActions !== null
    property bool seekEnabled: false

    readonly property real textScale: ThemeManager.textScale
    readonly property real bodyIndent: 22
    readonly property alias renderModel: rows
    readonly property alias rowList: list
    // The scroll view that moves the rows: the renderer's own, else the host's.
    readonly property Flickable scroller: scrolls ? list : flickable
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
    // A popover hangs on a stand-in of its button inside the list's content: it moves with the
    // rows, and stays when the row itself is scrolled away and its delegate goes.
    function popoverAnchor(button) {
        const at = button.mapToItem(list.contentItem, 0, 0)
        anchorBox.x = at.x
        anchorBox.y = at.y
        anchorBox.width = button.width
        anchorBox.height = button.height
        return anchorBox
    }
    function openOwnerPicker(line, button, owner) {
        rows.openOwnerPicker(line)
        popovers.active = true
        popovers.item.openOwner(line, popoverAnchor(button), owner)
    }
    function openDatePicker(line, button, date, hasTime) {
        rows.openDatePicker(line)
        popovers.active = true
        popovers.item.openDate(line, popoverAnchor(button), date, hasTime)
    }
    function openRowMenu(line) {
        rowMenu.active = true
        rowMenu.item.line = line
        rowMenu.item.popup()
    }
    // The row item of a render-model row, when it is made.
    function rowItem(row) { return row >= 0 ? list.itemAtIndex(row) : null }

    // The one row under the pointer, found from where the pointer is: rows rebuilt under a
    // still pointer (a tick, a deletion) or moved by a scroll follow at once, and no row keeps
    // its controls after the pointer left it.
    function trackHover() {
        if (!rowHover.hovered) {
            rows.enterRow(-1)
            return
        }
        const at = list.mapFromItem(null, rowHover.point.scenePosition.x, rowHover.point.scenePosition.y)
        const row = at.y >= 0 && at.y < list.height ? list.itemAt(at.x + list.contentX, at.y + list.contentY) : null
        rows.enterRow(row && row.kind === "todo" ? row.line : -1)
    }

    implicitHeight: scrolls ? 0 : list.height

    // Hover reaches the renderer through its rows only while no item on the way keeps it: the
    // rows' texts and controls let it through (HoverPassThrough, hoverEnabled false).
    HoverHandler {
        id: rowHover
        onHoveredChanged: view.trackHover()
        onPointChanged: view.trackHover()
    }

    Connections {
        target: view.scroller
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

    ListView {
        id: list
        objectName: "noteRows"
        // The view's own highlight jumps to its current row: gliding there at 400 pixels a
        // second, after rows that moved thousands of pixels, it redrew the window for minutes.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        width: view.width
        // In a host's column: as high as every row, so the host scrolls them.
        height: view.scrolls ? view.height : contentHeight
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        spacing: 18
        model: rows
        header: Item { height: view.inset }
        footer: view.footer
        delegate: NoteRowDelegate {
            notes: view
            x: view.inset
            width: list.width - 2 * view.inset
        }

        // Where a popover opened from a row hangs (popoverAnchor()).
        Item {
            id: anchorBox
            parent: list.contentItem
        }
    }

    // A note long enough to scroll has a wheel and a bar of its own.
    DesktopWheel {
        enabled: view.scrolls
        flickable: list
    }
    Loader {
        anchors.fill: list
        active: view.scrolls
        sourceComponent: ThemedScrollBar {
            anchors.fill: undefined
            flickable: list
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
        // In the theme's colours and the other menus' font, also in the dark appearance.
        sourceComponent: ThemedMenu {
            id: menu
            property int line: -1
            ThemedMenuItem {
                text: qsTr("Elimina azione")
                icon.name: Icons.name("trash")
                onTriggered: rows.askDelete(menu.line)
            }
        }
    }

    NoteFocusPulse {
        id: pulse
        notes: view
        list: list
    }

    Component.onCompleted: if (focusLine >= 0) pulse.start()
}
