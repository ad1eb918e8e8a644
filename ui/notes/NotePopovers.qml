import QtQuick
import QtQuick.Controls
import Norvane.Theme

// The note's one owner popover and one date popover, each placed under the button that
// opened it, or above it when it would run past the window's bottom. Escape or a click
// outside closes either; closing clears the renderer's state for it.
Item {
    id: popovers

    required property Item notes

    property int line: -1
    property string owner: ""
    property var dueDate: null
    property bool dueHasTime: false

    function openOwner(line, button, owner) {
        popovers.line = line
        popovers.owner = owner
        ownerPopup.parent = button
        ownerPopup.open()
    }

    function openDate(line, button, date, hasTime) {
        popovers.line = line
        popovers.dueDate = date
        popovers.dueHasTime = hasTime
        datePopup.parent = button
        datePopup.open()
    }

    component PopoverBackground: Rectangle {
        color: ThemeManager.card
        radius: 10
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)
    }

    // Under its button where it fits, else above; the margins keep it within the window when
    // neither side has room.
    component Popover: Popup {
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
        background: PopoverBackground {}
    }

    Popover {
        id: ownerPopup
        objectName: "ownerPopup"
        onClosed: popovers.notes.renderModel.closeOwnerPicker()

        OwnerPicker {
            names: popovers.notes.ownerNames
            current: popovers.notes.canonicalOwner ? popovers.notes.canonicalOwner(popovers.owner) : popovers.owner
            hasCurrent: popovers.owner.length > 0
            onPicked: (name) => { popovers.notes.setOwner(popovers.line, name); ownerPopup.close() }
            onCleared: { popovers.notes.setOwner(popovers.line, null); ownerPopup.close() }
        }
    }

    Popover {
        id: datePopup
        objectName: "datePopup"
        onClosed: popovers.notes.renderModel.closeDatePicker()

        Loader {
            active: datePopup.visible
            sourceComponent: DuePicker {
                initialDate: popovers.dueDate
                initialHasTime: popovers.dueHasTime
                onCommitted: (date, hasTime) => { popovers.notes.setDue(popovers.line, date, hasTime); datePopup.close() }
            }
        }
    }
}
