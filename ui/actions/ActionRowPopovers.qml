import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Actions

// The three popovers of a row, each under its control and bound to the row model's flag; the
// picker inside is made only while its popover shows.
Item {
    id: popovers

    required property ActionRowModel rowModel
    required property Item ownerControl
    required property Item stateControl
    required property Item dateControl

    RowPopover {
        objectName: "ownerPopover"
        parent: popovers.ownerControl
        wanted: popovers.rowModel.showOwnerPicker
        onDismissed: popovers.rowModel.showOwnerPicker = false

        Loader {
            active: popovers.rowModel.showOwnerPicker
            sourceComponent: OwnerPicker {
                names: popovers.rowModel.knownNames()
                current: popovers.rowModel.ownerName
                hasCurrent: popovers.rowModel.hasOwner
                onPicked: (name) => popovers.rowModel.pickOwner(name)
                onCleared: popovers.rowModel.clearOwner()
            }
        }
    }

    RowPopover {
        objectName: "statePopover"
        parent: popovers.stateControl
        wanted: popovers.rowModel.showStatePicker
        onDismissed: popovers.rowModel.showStatePicker = false

        Loader {
            active: popovers.rowModel.showStatePicker
            sourceComponent: StatePicker {
                rowModel: popovers.rowModel
            }
        }
    }

    RowPopover {
        objectName: "datePopover"
        parent: popovers.dateControl
        wanted: popovers.rowModel.showDate
        onDismissed: popovers.rowModel.showDate = false

        Loader {
            active: popovers.rowModel.showDate
            sourceComponent: DuePicker {
                initialDate: popovers.rowModel.due
                initialHasTime: popovers.rowModel.dueHasTime
                onCommitted: (date, hasTime) => popovers.rowModel.commitDue(date, hasTime)
            }
        }
    }
}
