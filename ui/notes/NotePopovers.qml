import QtQuick
import QtQuick.Controls
import Norvane.Theme

// The note's one owner popover and one date popover, each placed under the button that
// opened it. Closing either clears the renderer's state for it.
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

    Popup {
        id: ownerPopup
        objectName: "ownerPopup"
        y: parent ? parent.height + 4 : 0
        padding: 0
        background: PopoverBackground {}
        onClosed: popovers.notes.renderModel.closeOwnerPicker()

        OwnerPicker {
            names: popovers.notes.ownerNames
            current: popovers.notes.canonicalOwner ? popovers.notes.canonicalOwner(popovers.owner) : popovers.owner
            hasCurrent: popovers.owner.length > 0
            onPicked: (name) => { popovers.notes.setOwner(popovers.line, name); ownerPopup.close() }
            onCleared: { popovers.notes.setOwner(popovers.line, null); ownerPopup.close() }
        }
    }

    Popup {
        id: datePopup
        objectName: "datePopup"
        y: parent ? parent.height + 4 : 0
        padding: 0
        background: PopoverBackground {}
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
