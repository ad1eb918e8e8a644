import QtQuick
import QtQuick.Controls
import Norvane.Theme

// The "Responsabile" and "Scadenza" groups of the new-action sheet, with their popovers.
Row {
    id: chips

    required property NewActionSheetModel model

    spacing: 10

    Column {
        spacing: 4

        Text {
            text: qsTr("Responsabile")
            font.pixelSize: Fonts.caption
            font.weight: Font.DemiBold
            color: ThemeManager.secondaryLabel
        }

        ActionChip {
            id: ownerChip
            objectName: "ownerChip"
            symbol: chips.model.hasOwner ? "person.fill" : "person.badge.plus"
            text: chips.model.ownerChipText
            filled: chips.model.hasOwner
            onClicked: ownerPopover.open()

            Popup {
                id: ownerPopover
                y: ownerChip.height + 4
                padding: 0
                background: Rectangle {
                    color: ThemeManager.card
                    radius: 10
                    border.width: 1
                    border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)
                }

                OwnerPicker {
                    names: chips.model.ownerNames
                    current: chips.model.owner
                    hasCurrent: chips.model.hasOwner
                    onPicked: (name) => { chips.model.pickOwner(name); ownerPopover.close() }
                    onCleared: { chips.model.clearOwner(); ownerPopover.close() }
                }
            }
        }
    }

    Column {
        spacing: 4

        Text {
            text: qsTr("Scadenza")
            font.pixelSize: Fonts.caption
            font.weight: Font.DemiBold
            color: ThemeManager.secondaryLabel
        }

        ActionChip {
            id: dueChip
            objectName: "dueChip"
            symbol: "calendar"
            text: chips.model.dueChipText
            filled: chips.model.hasDue
            onClicked: duePopover.open()

            Popup {
                id: duePopover
                y: dueChip.height + 4
                padding: 0
                background: Rectangle {
                    color: ThemeManager.card
                    radius: 10
                    border.width: 1
                    border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.12)
                }

                Loader {
                    active: duePopover.visible
                    sourceComponent: DuePicker {
                        initialDate: chips.model.hasDue ? chips.model.due : null
                        initialHasTime: chips.model.hasTime
                        onCommitted: (date, hasTime) => {
                            // The day at noon: no time-zone conversion of a JS date moves it.
                            if (date)
                                chips.model.commitDue(new Date(date.getFullYear(), date.getMonth(), date.getDate(), 12),
                                                      date.getHours(), date.getMinutes(), hasTime)
                            else
                                chips.model.removeDue()
                            duePopover.close()
                        }
                    }
                }
            }
        }
    }
}
