import QtQuick
import Norvane.Theme

// The due-date picker as its popover shows it: for an action without a date, and for one
// due on a day at 09:30.
Rectangle {
    color: ThemeManager.sidebar
    implicitWidth: 640
    implicitHeight: 520

    Row {
        x: 20
        y: 20
        spacing: 24

        Rectangle {
            width: plain.width
            height: plain.height
            radius: 10
            color: ThemeManager.card

            DuePicker {
                id: plain
            }
        }

        Rectangle {
            width: timed.width
            height: timed.height
            radius: 10
            color: ThemeManager.card

            DuePicker {
                id: timed
                initialDate: new Date(2025, 2, 14, 9, 30)
                initialHasTime: true
            }
        }
    }
}
