import QtQuick
import Norvane.Theme

// The question bar empty, with a question, busy and disabled; the owner picker with names,
// a current owner, and empty.
Rectangle {
    color: ThemeManager.background
    implicitWidth: 640
    implicitHeight: column.implicitHeight + 40

    Column {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 16

        AskInputBar { width: parent.width }
        AskInputBar { width: parent.width; text: "Chi si occupa del preventivo per Acme?\nE entro quando?" }
        AskInputBar { width: parent.width; text: "Cosa abbiamo deciso sul budget?"; busy: true }

        Row {
            spacing: 16

            Rectangle {
                width: pickerA.width
                height: pickerA.height
                radius: 10
                color: ThemeManager.card
                OwnerPicker {
                    id: pickerA
                    names: ["Anna Rossi", " giovanni", "Nicolò Bianchi"]
                    current: "Nicolo Bianchi"
                    hasCurrent: true
                }
            }
            Rectangle {
                width: pickerB.width
                height: pickerB.height
                radius: 10
                color: ThemeManager.card
                OwnerPicker {
                    id: pickerB
                    names: []
                }
            }
        }
    }
}
