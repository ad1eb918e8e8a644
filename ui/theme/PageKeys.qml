import QtQuick
import Norvane.Theme

// Home, End, Page Up and Page Down move `target`, the page shown, as its wheel and scroll bar
// do. A text field that has the focus keeps the keys for its own text.
Item {
    id: keys

    property Flickable target: null

    readonly property Item holder: Window.activeFocusItem
    readonly property bool free: target !== null && target.visible
        && !(holder instanceof TextInput) && !(holder instanceof TextEdit && !holder.readOnly)

    Shortcut {
        sequences: ["Home", "Ctrl+Home"]
        enabled: keys.free
        onActivated: PageScroll.toStart(keys.target)
    }
    Shortcut {
        sequences: ["End", "Ctrl+End"]
        enabled: keys.free
        onActivated: PageScroll.toEnd(keys.target)
    }
    Shortcut {
        sequence: "PgDown"
        enabled: keys.free
        onActivated: PageScroll.byPages(keys.target, 1)
    }
    Shortcut {
        sequence: "PgUp"
        enabled: keys.free
        onActivated: PageScroll.byPages(keys.target, -1)
    }
}
