import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Norvane.Theme

// A frameless floating line over whatever the user is doing.
Window {
    id: window

    required property var panel

    width: 640
    height: 74
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"
    title: qsTr("Appunto rapido")

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: ThemeManager.dark ? "#E62A2A2D" : "#F2F6F6F8"
        border.color: ThemeManager.dark ? "#33FFFFFF" : "#22000000"

        TextField {
            id: input
            objectName: "quickNoteInput"
            x: 20
            y: 14
            width: 600
            height: 30
            focus: true
            font.pixelSize: 18
            placeholderText: qsTr("Un appunto, e torni subito a quello che stavi facendo")
            background: null
            color: ThemeManager.ink
            Keys.onReturnPressed: window.panel.commit(text)
            Keys.onEnterPressed: window.panel.commit(text)
            Keys.onEscapePressed: window.panel.close()
            Component.onCompleted: forceActiveFocus()
        }

        Text {
            objectName: "quickNoteHint"
            x: 22
            y: 48
            width: 440
            height: 16
            text: window.panel.hint
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: ThemeManager.secondaryLabel
            elide: Text.ElideRight
        }

        CheckBox {
            objectName: "quickNoteAction"
            x: 470
            y: 46
            width: 150
            height: 20
            text: qsTr("Azione da fare")
            font.pixelSize: 11
            focusPolicy: Qt.NoFocus // a click never takes the focus from the line
            checked: window.panel.isAction
            onToggled: {
                window.panel.isAction = checked
                input.forceActiveFocus()
            }
        }
    }
}
