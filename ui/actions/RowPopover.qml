import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// A row control's popover: under its control where it fits, else above, inside the window.
// Bound to a flag of the row; any way it closes clears the flag.
Popup {
    id: popover

    property bool wanted: false
    signal dismissed()

    y: {
        if (!parent || !parent.Window.window)
            return 0
        const top = parent.mapToItem(null, 0, 0).y
        const fitsBelow = top + parent.height + 4 + height <= parent.Window.height - margins
        const fitsAbove = top - 4 - height >= margins
        return fitsBelow || !fitsAbove ? parent.height + 4 : -height - 4
    }
    margins: 8
    padding: 0
    focus: true
    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: if (wanted) dismissed()

    background: Rectangle {
        color: ThemeManager.card
        radius: 10
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)
    }
}
