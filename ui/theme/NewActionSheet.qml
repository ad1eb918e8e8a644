import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// The sheet in which the user adds by hand an action the call did not catch. The page shows
// it in a modal popup and closes it on closeRequested().
FocusScope {
    id: sheet

    readonly property alias model: model
    property alias suggestedFolder: model.suggestedFolder
    property alias fixedMeetingId: model.fixedMeetingId

    signal closeRequested()
    signal created()

    width: 440
    implicitHeight: content.implicitHeight + 40

    function cancel() { sheet.closeRequested() }
    function add() {
        if (model.canAdd && model.create())
            sheet.closeRequested()
    }

    Component.onCompleted: {
        model.appear()
        field.forceActiveFocus()
    }
    Keys.onEscapePressed: sheet.cancel()

    NewActionSheetModel {
        id: model
        onCreated: sheet.created()
    }

    Rectangle {
        anchors.fill: parent
        color: ThemeManager.background
    }

    Column {
        id: content
        x: 20
        y: 20
        width: sheet.width - 40
        spacing: 16

        Text {
            text: qsTr("Nuova azione")
            font.family: "Noto Serif"
            font.pixelSize: Fonts.title2
            font.bold: true
            color: ThemeManager.ink
        }

        Text {
            width: parent.width
            text: qsTr("Un'azione che la call non ha colto. Compare subito in Azioni e Persone; nel riassunto della nota entra quando la <b>rigeneri</b>.")
            textFormat: Text.StyledText
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
            wrapMode: Text.Wrap
        }

        Rectangle {
            width: parent.width
            height: Math.min(field.implicitHeight, 4 * metrics.lineSpacing) + 20
            radius: 10
            color: ThemeManager.card
            border.width: 1
            border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)

            ScrollView {
                x: 12
                y: 10
                width: parent.width - 24
                height: parent.height - 20

                TextArea {
                    id: field
                    objectName: "actionText"
                    focus: true
                    text: model.text
                    onTextChanged: model.text = text
                    placeholderText: qsTr("Cosa c'è da fare?")
                    placeholderTextColor: ThemeManager.secondaryLabel
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: Fonts.body
                    color: ThemeManager.ink
                    background: null
                    padding: 0
                }
            }
        }

        FontMetrics {
            id: metrics
            font: field.font
        }

        NewActionMeetingChoice {
            visible: !model.hasFixedMeeting
            model: model
        }

        NewActionChips {
            model: model
        }

        Row {
            anchors.right: parent.right
            spacing: 8

            SoftButton {
                objectName: "cancelButton"
                text: qsTr("Annulla")
                onClicked: sheet.cancel()
            }
            SoftButton {
                objectName: "addButton"
                text: qsTr("Aggiungi")
                prominent: true
                enabled: model.canAdd
                onClicked: sheet.add()
            }
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        onActivated: sheet.add()
    }
}
