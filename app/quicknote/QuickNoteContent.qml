import QtQuick
import QtQuick.Controls
import Norvane.Theme

// The panel's face: the line, the hint of where it goes and the action checkbox.
Rectangle {
    id: content

    required property var panel

    implicitWidth: 640
    implicitHeight: 74
    // Square and opaque where nothing composites the window: its corners would be black.
    radius: panel.rounded ? 14 : 0
    color: panel.rounded ? (ThemeManager.dark ? "#E62A2A2D" : "#F2F6F6F8")
                         : (ThemeManager.dark ? "#2A2A2D" : "#F6F6F8")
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
        placeholderTextColor: ThemeManager.secondaryLabel
        background: null
        color: ThemeManager.ink
        Keys.onReturnPressed: content.panel.commit(text)
        Keys.onEnterPressed: content.panel.commit(text)
        Keys.onEscapePressed: content.panel.close()
        Component.onCompleted: forceActiveFocus()
    }

    Text {
        objectName: "quickNoteHint"
        x: 22
        y: 48
        width: 440
        height: 16
        text: content.panel.hint
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: ThemeManager.secondaryLabel
        elide: Text.ElideRight
    }

    CheckBox {
        id: actionToggle
        objectName: "quickNoteAction"
        x: 470
        y: 46
        width: 150
        height: 20
        text: qsTr("Azione da fare")
        font.pixelSize: 11
        focusPolicy: Qt.NoFocus // a click never takes the focus from the line
        checked: content.panel.isAction
        spacing: 6
        indicator: Rectangle {
            x: actionToggle.leftPadding
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 14
            implicitHeight: 14
            radius: 4
            color: actionToggle.checked ? ThemeManager.accent : "transparent"
            border.color: actionToggle.checked ? ThemeManager.accent : ThemeManager.secondaryLabel

            Text {
                anchors.centerIn: parent
                visible: actionToggle.checked
                text: "✓"
                color: "white"
                font.pixelSize: 10
                font.bold: true
            }
        }
        contentItem: Text {
            leftPadding: actionToggle.indicator.width + actionToggle.spacing
            text: actionToggle.text
            font: actionToggle.font
            color: ThemeManager.ink
            verticalAlignment: Text.AlignVCenter
        }
        onToggled: {
            content.panel.isAction = checked
            input.forceActiveFocus()
        }
    }
}
