import QtQuick
import Norvane.Theme
import Norvane.Actions

// The open actions as the people page lists them: flat rows on a card.
Rectangle {
    color: ThemeManager.background

    ActionsViewModel {
        id: actions
    }

    Rectangle {
        x: 20
        y: 20
        width: parent.width - 40
        height: column.implicitHeight + 24
        radius: 14
        color: ThemeManager.card

        Column {
            id: column
            x: 16
            y: 12
            width: parent.width - 32

            Repeater {
                model: actions.rows

                ActionRow {
                    required property string kind
                    required property var action
                    visible: kind === "action"
                    height: visible ? implicitHeight : 0
                    width: column.width
                    item: action
                    flat: true
                }
            }
        }
    }
}
